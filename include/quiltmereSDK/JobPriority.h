#pragma once

#include <cstdint>

namespace quiltmereSDK {

/// Which planned jobs the engines begin first. A job that already runs comes before all of them.
enum class JobPriority : std::int32_t {
  /// Begun when no other job can be.
  Low = 0,
  /// The priority of a new tile.
  Medium = 1,
  /// The priority of an aerotriangulation.
  High = 2,
};

}  // namespace quiltmereSDK
