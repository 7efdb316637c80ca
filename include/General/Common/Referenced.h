#pragma once

#include <atomic>

namespace quiltmere {

/// The base of internal objects that are shared through `RefPtr`.
///
/// The count is atomic, so threads may copy and drop pointers to one object at the same time.
/// That says nothing about the object's own members.
class Referenced {
 public:
  Referenced() = default;
  /// References belong to an object, not to its value: copying and assigning leave counts alone.
  Referenced(const Referenced&) noexcept {}
  Referenced& operator=(const Referenced&) noexcept { return *this; }
  /// Warns on standard output when references remain.
  virtual ~Referenced();

  /// Each of these returns the new count. `unref` deletes the object on the step from 1 to 0.
  int ref() const noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  int unref() const noexcept {
    const int remaining = unref_nodelete();
    if (remaining == 0) Destroy();
    return remaining;
  }
  int unref_nodelete() const noexcept { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

  int referenceCount() const noexcept { return count_.load(std::memory_order_relaxed); }

 private:
  void Destroy() const noexcept;

  mutable std::atomic<int> count_{0};
};

/// What a counted base class says when it is destroyed with `count` references left.
void warnIfStillReferenced(const void* object, const char* typeName, int count);

}  // namespace quiltmere
