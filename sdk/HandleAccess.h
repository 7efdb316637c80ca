#pragma once

#include <type_traits>
#include <vector>

#include <quiltmereSDK/Handle.h>

#include "General/Common/RefPtr.h"
#include "foundation/Guard.h"

namespace quiltmere {
namespace core {}
namespace job {}
namespace master {}

/// The way into the protected parts of every `HandleOf`. Use it through the functions below.
class HandleAccess {
 public:
  template <class Exported, class Model>
  static Exported* Make(Model* model) {
    return new Exported(model);
  }

  template <class Model, class Base>
  static Model* ModelOf(const quiltmereSDK::HandleOf<Model, Base>* handle) {
    return handle ? handle->model() : nullptr;
  }
};

}  // namespace quiltmere

// What the source of every exported class uses.
namespace quiltmereSDK {

namespace core = quiltmere::core;
namespace job = quiltmere::job;
namespace master = quiltmere::master;

using quiltmere::fail;
using quiltmere::guarded;
using quiltmere::RefPtr;

/// A new handle, with no references yet, that holds `model` or nothing.
template <class Exported, class Model>
Exported* wrap(Model* model) {
  // An object fresh from its factory must not leak when the handle cannot be allocated.
  const RefPtr<Model> held = model;
  return quiltmere::HandleAccess::Make<Exported>(model);
}

/// As `wrap`, but null for null.
template <class Exported, class Model>
Exported* wrapOrNull(Model* model) {
  return model ? wrap<Exported>(model) : nullptr;
}

/// Appends one new handle for each of `models`, a range of `RefPtr`.
template <class Exported, class Models>
void appendHandles(std::vector<SmartPtr<Exported>>& handles, const Models& models) {
  for (const auto& model : models) handles.push_back(wrap<Exported>(model.get()));
}

template <class Exported, class Models>
std::vector<SmartPtr<Exported>> wrapAll(const Models& models) {
  std::vector<SmartPtr<Exported>> handles;
  appendHandles(handles, models);
  return handles;
}

/// The object behind a handle; null for a null handle, and for one that holds nothing.
template <class Exported>
auto* modelOf(const Exported* handle) {
  return quiltmere::HandleAccess::ModelOf(handle);
}

/// `guarded` for a body that returns a constant reference: an exception gives an empty value.
template <class Body>
auto& guardedReference(const Body& body) noexcept {
  static const std::decay_t<decltype(body())> empty{};
  const auto* value = guarded([&] { return &body(); });
  return value ? *value : empty;
}

}  // namespace quiltmereSDK
