#pragma once

#include "foundation/text/Log.h"

namespace quiltmere {

/// Runs `body` where no exception may escape: in an exported call or at the top of a thread.
/// An exception becomes an ERROR line and the result type's empty value (false, null, none, 0).
template <class Body>
auto guarded(const Body& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    logCurrentException();
  }
  return decltype(body())();
}

}  // namespace quiltmere
