#include "master/reconstruction/TilePoints.h"

#include <algorithm>
#include <cmath>

#include "core/geodesy/SRSTransformation.h"
#include "foundation/Parallel.h"

namespace quiltmere::master {
namespace {

constexpr std::size_t kBatchSize = 1 << 15;

/// A square grid over the boxes' footprints, with about as many cells as there are boxes.
class BoxGrid {
 public:
  explicit BoxGrid(const std::vector<BoundingBox3D>& boxes)
      : side_(static_cast<std::size_t>(std::sqrt(boxes.size())) + 1), cells_(side_ * side_) {
    for (const BoundingBox3D& box : boxes) bounds_.Extend(box);
    for (std::uint32_t index = 0; index < boxes.size(); ++index) {
      const BoundingBox3D& box = boxes[index];
      for (std::size_t y = Cell(box.min, 1); y <= Cell(box.max, 1); ++y) {
        for (std::size_t x = Cell(box.min, 0); x <= Cell(box.max, 0); ++x) {
          cells_[y * side_ + x].push_back(index);
        }
      }
    }
  }

  /// The boxes that may hold the point.
  const std::vector<std::uint32_t>& Near(const Eigen::Vector3d& point) const {
    return cells_[Cell(point, 1) * side_ + Cell(point, 0)];
  }

 private:
  std::size_t Cell(const Eigen::Vector3d& point, int axis) const {
    const double share =
        (point[axis] - bounds_.min[axis]) / (bounds_.max[axis] - bounds_.min[axis]);
    return share > 0 ? static_cast<std::size_t>(std::min(share * side_, side_ - 1.0)) : 0;
  }

  std::size_t side_;
  std::vector<std::vector<std::uint32_t>> cells_;
  BoundingBox3D bounds_;
};

void transformAll(const core::SRSTransformation& transformation,
                  std::vector<Eigen::Vector3d>& points) {
  // One NaN makes the fast way refuse them all.
  if (transformation.TransformPoints(points)) return;
  for (Eigen::Vector3d& point : points) point = transformation.Transform(point);
}

}  // namespace

TilePoints::TilePoints(const std::vector<BoundingBox3D>& boxes, std::size_t pointCount,
                       PointAt pointAt, const core::SRSTransformation* boxFromPoint)
    : pointAt_(std::move(pointAt)), hits_((pointCount + kBatchSize - 1) / kBatchSize) {
  const BoxGrid grid(boxes);
  parallelFor(hits_.size(), [&](std::size_t batch) {
    const std::size_t first = batch * kBatchSize;
    std::vector<Eigen::Vector3d> points(std::min(kBatchSize, pointCount - first));
    for (std::size_t index = 0; index < points.size(); ++index)
      points[index] = pointAt_(first + index);
    if (boxFromPoint) transformAll(*boxFromPoint, points);

    std::vector<Hit> hits;
    for (std::uint32_t index = 0; index < points.size(); ++index) {
      if (!points[index].allFinite()) continue;
      for (const std::uint32_t box : grid.Near(points[index])) {
        if (boxContainsPoint(boxes[box], points[index])) hits.emplace_back(box, index);
      }
    }
    std::sort(hits.begin(), hits.end());
    hits_[batch] = std::move(hits);
  });
}

void TilePoints::Collect(std::size_t box, std::vector<Eigen::Vector3d>& points) const {
  for (std::size_t batch = 0; batch < hits_.size(); ++batch) {
    const std::vector<Hit>& hits = hits_[batch];
    auto hit = std::lower_bound(hits.begin(), hits.end(), Hit(static_cast<std::uint32_t>(box), 0));
    for (; hit != hits.end() && hit->first == box; ++hit) {
      points.push_back(pointAt_(batch * kBatchSize + hit->second));
    }
  }
}

}  // namespace quiltmere::master
