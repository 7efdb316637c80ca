#pragma once

#include <utility>

#include <quiltmereSDK/SmartPtr.h>

namespace quiltmere {

/// Owns one reference to a `Referenced` object. Internal objects and exported handles count alike,
/// so one pointer serves both.
///
/// A factory builds its object in a RefPtr and returns `release()`: the count is 0 again, and the
/// caller's RefPtr becomes the first owner.
template <class T>
using RefPtr = quiltmereSDK::SmartPtr<T>;

template <class T, class... Arguments>
RefPtr<T> makeRef(Arguments&&... arguments) {
  return new T(std::forward<Arguments>(arguments)...);
}

}  // namespace quiltmere
