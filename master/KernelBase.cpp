#include "master/KernelBase.h"

#include "foundation/Identity.h"
#include "foundation/text/Encoding.h"

namespace quiltmere::master {

KernelBase::KernelBase() : guid_(utf8ToWide(makeUuid())) {}

const std::wstring& KernelBase::GetDescription() const {
  EnsureLoaded();
  return description_;
}

const std::wstring& KernelBase::GetAlias() const {
  if (alias_.empty()) alias_ = name_;
  return alias_;
}

void KernelBase::SetID(int id) {
  EnsureLoaded();
  id_ = id;
  MarkModified();
}

void KernelBase::SetName(const std::wstring& name) {
  EnsureLoaded();
  name_ = name;
  MarkModified();
}

void KernelBase::SetDescription(const std::wstring& description) {
  EnsureLoaded();
  description_ = description;
  MarkModified();
}

void KernelBase::SetAlias(const std::wstring& alias) {
  EnsureLoaded();
  alias_ = alias;
  MarkModified();
}

}  // namespace quiltmere::master
