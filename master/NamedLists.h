#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "General/Common/RefPtr.h"

// Lists of objects that derive from `KernelBase`. Names are compared exactly.

namespace quiltmere::master {

/// The first object of that name, or null.
template <class T>
T* findNamed(const std::vector<RefPtr<T>>& list, const std::wstring& name) {
  for (const RefPtr<T>& object : list) {
    if (object->GetName() == name) return object.get();
  }
  return nullptr;
}

/// Removes the first object of that name; false when there is none.
template <class T>
bool eraseNamed(std::vector<RefPtr<T>>& list, const std::wstring& name) {
  const T* object = findNamed(list, name);
  if (object) list.erase(std::find(list.begin(), list.end(), object));
  return object != nullptr;
}

/// Hands out IDs from 0 upwards.
class IdCounter {
 public:
  /// An ID above all in the list, and above all handed out since the last `Reset`.
  template <class T>
  int Next(const std::vector<RefPtr<T>>& list) {
    for (const RefPtr<T>& object : list) last_ = std::max<std::int64_t>(last_, object->GetID());
    return static_cast<int>(++last_);
  }
  void Reset() { last_ = -1; }

 private:
  /// Wider than an ID, since a document may hold the largest there is.
  std::int64_t last_ = -1;
};

}  // namespace quiltmere::master
