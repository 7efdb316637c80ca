#pragma once

#include <quiltmereSDK/Export.h>

namespace quiltmereSDK {

/// The base of every handle: an object that deletes itself when its last reference goes.
///
/// Handles reach the client with a count of 0; keep them in a SmartPtr. The count is a plain
/// integer, so a handle belongs to one thread at a time.
class QUILTMERE_API SmartReferenced {
 public:
  /// Starts with no references.
  SmartReferenced();
  /// A copy is a new object, and starts with no references too.
  SmartReferenced(const SmartReferenced& other);
  /// Leaves both counts as they are.
  SmartReferenced& operator=(const SmartReferenced& other);

  /// Adds a reference and returns the new count.
  int ref() const;
  /// Drops a reference and returns the new count. Dropping the last one deletes the object.
  int unref() const;
  /// Drops a reference without ever deleting the object, and returns the new count.
  int unref_nodelete() const;
  /// The number of references.
  int referenceCount() const;

 protected:
  /// Warns on standard output when references remain.
  virtual ~SmartReferenced();

 private:
  mutable int count_ = 0;
};

}  // namespace quiltmereSDK
