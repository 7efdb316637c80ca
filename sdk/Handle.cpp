/*
 * Implements the reference counting under the SDK handles and the naming calls shared by handles
 * of named objects. An InternalPtr owns one reference to its object, or none when null, and
 * NamedHandle views that object as a KernelBaseRef to forward to it.
 */
#include <utility>

#include <quiltmereSDK/Handle.h>

#include "master/KernelBase.h"
#include "sdk/HandleAccess.h"

namespace quiltmereSDK {
namespace {

using quiltmere::master::KernelBaseRef;

// The handle must hold an object, since the pointer is dereferenced at once.
KernelBaseRef& named(const InternalPtr& object) { return *object.As<KernelBaseRef>(); }

}  // namespace

InternalPtr::InternalPtr(quiltmere::Referenced* object) noexcept : object_(object) {
  if (object_) object_->ref();
}

InternalPtr::InternalPtr(const InternalPtr& other) noexcept : InternalPtr(other.object_) {}

InternalPtr& InternalPtr::operator=(const InternalPtr& other) noexcept {
  // The new object is referenced before the old one is released: after the swap, the destructor of
  // `copy` drops the old reference. Self-assignment therefore takes a count of 1 to 2 and back,
  // never to 0.
  InternalPtr copy(other);
  std::swap(object_, copy.object_);
  return *this;
}

InternalPtr::~InternalPtr() {
  if (object_) object_->unref();
}

Handle::~Handle() = default;

NamedHandle::~NamedHandle() = default;

int NamedHandle::GetID() const { return named(object()).GetID(); }

const std::wstring& NamedHandle::GetName() const { return named(object()).GetName(); }

void NamedHandle::SetName(const std::wstring& name) {
  guarded([&] { named(object()).SetName(name); });
}

const std::wstring& NamedHandle::GetAlias() const {
  // Without `auto&` the lambda would return a copy, whose address guardedReference could not take.
  return guardedReference([&]() -> auto& { return named(object()).GetAlias(); });
}

void NamedHandle::SetAlias(const std::wstring& alias) {
  guarded([&] { named(object()).SetAlias(alias); });
}

const std::wstring& NamedHandle::GetDescription() const {
  return guardedReference([&]() -> auto& { return named(object()).GetDescription(); });
}

void NamedHandle::SetDescription(const std::wstring& description) {
  guarded([&] { named(object()).SetDescription(description); });
}

}  // namespace quiltmereSDK
