#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "master/reconstruction/Boxes.h"

namespace quiltmere::core {
class SRSTransformation;
}

namespace quiltmere::master {

/// Tells which of many points lie in each of many boxes. It is made in one parallel pass, in time
/// proportional to the points, and may then be read by any number of threads.
class TilePoints {
 public:
  using PointAt = std::function<Eigen::Vector3d(std::size_t)>;

  /// The boxes are closed. The transformation takes the points into their frame, and may be null. A
  /// point that is not finite there lies in none.
  TilePoints(const std::vector<BoundingBox3D>& boxes, std::size_t pointCount, PointAt pointAt,
             const core::SRSTransformation* boxFromPoint);

  /// Appends those in a box, as `pointAt` gives them.
  void Collect(std::size_t box, std::vector<Eigen::Vector3d>& points) const;

 private:
  /// A box, and a point in it by its position in its batch.
  using Hit = std::pair<std::uint32_t, std::uint32_t>;

  PointAt pointAt_;
  /// Sorted, for each batch of points.
  std::vector<std::vector<Hit>> hits_;
};

}  // namespace quiltmere::master
