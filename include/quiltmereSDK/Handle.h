#pragma once

#include <string>

#include <quiltmereSDK/SmartPtr.h>
#include <quiltmereSDK/SmartReferenced.h>

namespace quiltmere {
class Referenced;
class HandleAccess;
}  // namespace quiltmere

namespace quiltmereSDK {

/// Holds one reference to an object of the library whose class clients never see.
class QUILTMERE_API InternalPtr {
 public:
  /// Takes a reference to `object`, which may be null.
  InternalPtr(quiltmere::Referenced* object = nullptr) noexcept;
  /// Shares the object of `other`.
  InternalPtr(const InternalPtr& other) noexcept;
  /// Takes the new object before it drops the old one.
  InternalPtr& operator=(const InternalPtr& other) noexcept;
  /// Drops the reference.
  ~InternalPtr();

  /// The object, which must be a `T`, or null.
  template <class T>
  T* As() const noexcept {
    return static_cast<T*>(object_);
  }
  /// Whether an object is held.
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  quiltmere::Referenced* object_;
};

/// The base of the classes that stand for an object inside the library.
///
/// A call that returns a pointer to a handle makes a new handle each time: take it into a SmartPtr.
/// Copies of a handle, and handles from repeated calls, share one object, so a change through one
/// is seen through all. A reference that a handle returns is valid while that object lives.
///
/// A handle keeps its own object alive, but not that object's owner. Handles may be released in any
/// order; once a project is gone, calls on its parts that need its folders fail.
///
/// No call throws. Failure is false, null, an empty optional or `JobStatus::Unknown`, and the
/// reason is a line on standard output. A project and all handles to its parts belong to one thread
/// at a time.
class QUILTMERE_API Handle : public SmartReferenced {
 protected:
  /// Holds `object`, which may be null.
  explicit Handle(quiltmere::Referenced* object) : object_(object) {}
  /// Shares the object of `other`, and starts with no references of its own.
  Handle(const Handle& other) = default;
  /// Shares the object of `other`, and keeps its own references.
  Handle& operator=(const Handle& other) = default;
  /// Lets go of the object.
  ~Handle() override;

  /// The object that the handle stands for.
  const InternalPtr& object() const { return object_; }

 private:
  InternalPtr object_;
};

/// A handle whose object has an ID, a name, an alias and a description.
class QUILTMERE_API NamedHandle : public Handle {
 public:
  /// The number that tells the object from the others of its owner.
  int GetID() const;

  /// The name by which the object's owner finds it.
  const std::wstring& GetName() const;
  /// Renames the object. A name that becomes a folder's, as a block's does, is refused with an
  /// ERROR line unless it is one path component and not in use, in any case. A block or
  /// reconstruction keeps the folders it was given under its first name, so nothing moves.
  void SetName(const std::wstring& name);

  /// The name to show. An empty alias takes the current name here, and keeps it from then on.
  const std::wstring& GetAlias() const;
  /// Sets the name to show.
  void SetAlias(const std::wstring& alias);

  /// Free text about the object.
  const std::wstring& GetDescription() const;
  /// Replaces that text.
  void SetDescription(const std::wstring& description);

 protected:
  using Handle::Handle;
  /// Shares the object of `other`.
  NamedHandle(const NamedHandle& other) = default;
  /// Shares the object of `other`.
  NamedHandle& operator=(const NamedHandle& other) = default;
  /// Lets go of the object.
  ~NamedHandle() override;
};

/// A `Base`, which is Handle or NamedHandle, whose object is of the library's class `Model`.
template <class Model, class Base = Handle>
class HandleOf : public Base {
 protected:
  /// Holds `model`, which may be null.
  explicit HandleOf(Model* model) : Base(model) {}

  /// The object that the handle stands for, or null.
  Model* model() const { return this->object().template As<Model>(); }

 private:
  friend class quiltmere::HandleAccess;
};

}  // namespace quiltmereSDK
