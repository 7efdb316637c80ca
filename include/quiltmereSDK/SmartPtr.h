#pragma once

#include <utility>

namespace quiltmereSDK {

/// Holds one reference to a handle (see SmartReferenced), or nothing.
///
/// Take every pointer that the library returns into one of these:
/// `SmartPtr<Project> project = Project::Create();`
template <class T>
class SmartPtr {
 public:
  /// Holds nothing.
  SmartPtr() noexcept = default;
  /// Takes a reference to `object`, which may be null.
  SmartPtr(T* object) noexcept : object_(object) {
    if (object_) object_->ref();
  }
  /// Shares the object of `other`.
  SmartPtr(const SmartPtr& other) noexcept : SmartPtr(other.object_) {}
  /// Shares the object of a pointer to a derived class.
  template <class Derived, class = decltype(std::declval<T*&>() = std::declval<Derived*>())>
  SmartPtr(const SmartPtr<Derived>& other) noexcept : SmartPtr(other.get()) {}
  /// Takes over the reference of `other`, leaving it null.
  SmartPtr(SmartPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  /// Drops the reference.
  ~SmartPtr() {
    if (object_) object_->unref();
  }

  /// Takes the new object before it drops the old one, which may be all that keeps the new alive.
  SmartPtr& operator=(SmartPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  /// Drops the reference and holds nothing.
  void reset() noexcept { *this = nullptr; }
  /// Gives up the reference without deleting the object, which then waits for its next owner.
  T* release() noexcept {
    if (object_) object_->unref_nodelete();
    return std::exchange(object_, nullptr);
  }

  /// The object, or null.
  T* get() const noexcept { return object_; }
  /// The object, which must be there.
  T* operator->() const noexcept { return object_; }
  /// The object, which must be there.
  T& operator*() const noexcept { return *object_; }
  /// Whether an object is held.
  explicit operator bool() const noexcept { return object_ != nullptr; }

  /// Whether both hold the same object.
  friend bool operator==(const SmartPtr& a, const SmartPtr& b) { return a.object_ == b.object_; }
  /// Whether they hold different objects.
  friend bool operator!=(const SmartPtr& a, const SmartPtr& b) { return a.object_ != b.object_; }
  /// Compares with a plain pointer, and takes no reference to it.
  friend bool operator==(const SmartPtr& a, const T* b) { return a.object_ == b; }
  /// Compares with a plain pointer, and takes no reference to it.
  friend bool operator!=(const SmartPtr& a, const T* b) { return a.object_ != b; }
  /// Compares with a plain pointer, and takes no reference to it.
  friend bool operator==(const T* a, const SmartPtr& b) { return a == b.object_; }
  /// Compares with a plain pointer, and takes no reference to it.
  friend bool operator!=(const T* a, const SmartPtr& b) { return a != b.object_; }

 private:
  T* object_ = nullptr;
};

}  // namespace quiltmereSDK
