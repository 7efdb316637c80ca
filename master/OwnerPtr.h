#pragma once

#include <memory>

namespace quiltmere::master {

/// The base of a model object that its children point back to through `OwnerPtr`.
class Owner {
 protected:
  Owner() = default;
  /// Children know one object, not its value: a copy starts without any.
  Owner(const Owner&) {}
  Owner& operator=(const Owner&) { return *this; }  // NOLINT(bugprone-unhandled-self-assignment)
  ~Owner() = default;

 private:
  template <class T>
  friend class OwnerPtr;

  std::shared_ptr<void> lifetime_ = std::make_shared<char>();
};

/// A child's pointer to its owner, a class derived from `Owner`. It does not keep the owner alive,
/// and becomes null when the owner goes: clients release their handles in any order. A child's
/// destructor must not follow it.
///
/// T needs to be complete only where the pointer is set.
template <class T>
class OwnerPtr {
 public:
  OwnerPtr() = default;
  OwnerPtr(T* owner) : owner_(owner) {
    if (owner) lifetime_ = static_cast<const Owner*>(owner)->lifetime_;
  }

  T* get() const { return lifetime_.expired() ? nullptr : owner_; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  T* owner_ = nullptr;
  std::weak_ptr<void> lifetime_;
};

}  // namespace quiltmere::master
