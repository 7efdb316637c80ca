#pragma once

#include <cstdint>
#include <set>
#include <tuple>
#include <utility>

namespace quiltmere::core {

/// The ids of two views, and of three.
using ViewPair = std::pair<std::int32_t, std::int32_t>;
using ViewTriplet = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

/// Which views an engine should use together.
struct GraphCameras {
  /// The pairs chosen for matching.
  std::set<ViewPair> viewPairs;
  /// The pairs chosen with a preference for wider angles.
  std::set<ViewPair> extraViewPairs;
  std::set<ViewTriplet> viewTriplets;
};

}  // namespace quiltmere::core
