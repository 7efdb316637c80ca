#include "master/tiling/TrackMemory.h"

#include <algorithm>

#include "core/camera/ViewPositions.h"
#include "foundation/Parallel.h"

namespace quiltmere::master {
namespace {

constexpr int kCellPixels = 128;
constexpr double kMemoryPerSample = 1.75 * 1.95 / (1 << 20);

/// Each part of the tracks gets coverages of its own, since threads that share them spend their
/// time on each other's cache lines.
constexpr std::size_t kTrackParts = 8;

/// The part of an image that points cover: in each column of coarse cells, all from the topmost
/// point to the lowest.
class Coverage {
 public:
  explicit Coverage(const core::CameraView& view) {
    const int rowCount = std::max(1, view.imageRect.height / kCellPixels);
    const int columnCount = std::max(1, view.imageRect.width / kCellPixels);
    columns_.assign(columnCount, {rowCount, 0});
    cellSize_ = {1.0 * view.imageRect.width / columnCount, 1.0 * view.imageRect.height / rowCount};
  }

  /// For a pixel inside the image.
  void Add(const Eigen::Vector2d& pixel) {
    const int row = static_cast<int>(pixel.y() / cellSize_.y());
    columns_[static_cast<std::size_t>(pixel.x() / cellSize_.x())].Extend({row, row + 1});
    ++pointCount_;
  }

  /// For other points of the same image.
  void Add(const Coverage& other) {
    for (std::size_t i = 0; i < columns_.size(); ++i) columns_[i].Extend(other.columns_[i]);
    pointCount_ += other.pointCount_;
  }

  double GetPixelsPerPoint() const {
    double cells = 0;
    for (const Column& column : columns_) cells += std::max(0, column.bottom - column.top);
    return pointCount_ == 0 ? 0 : cells * cellSize_.prod() / pointCount_;
  }

 private:
  struct Column {
    void Extend(const Column& other) {
      top = std::min(top, other.top);
      bottom = std::max(bottom, other.bottom);
    }

    int top;
    int bottom;
  };

  std::vector<Column> columns_;
  Eigen::Vector2d cellSize_;
  std::size_t pointCount_ = 0;
};

/// Calls `visit(view, pixel)` for each view that observes the track and sees it.
template <class Visit>
void forEachSighting(const core::ViewPositions& views, const core::TrackPoint& track,
                     const Visit& visit) {
  views.ForEach(track.observations, [&](int position, const core::CameraView& view) {
    double depth = 0;
    const Eigen::Vector2d pixel = view.projection.Project(track.position, depth);
    if (isInView(view, pixel, depth)) visit(position, pixel);
  });
}

std::vector<Coverage> measureCoverages(const core::CameraViews& views,
                                       const core::ViewPositions& positions,
                                       const std::vector<core::TrackPoint>& tracks) {
  std::vector<std::vector<Coverage>> parts(kTrackParts);
  parallelFor(kTrackParts, [&](std::size_t part) {
    parts[part] = std::vector<Coverage>(views.begin(), views.end());
    const std::size_t end = tracks.size() * (part + 1) / kTrackParts;
    for (std::size_t track = tracks.size() * part / kTrackParts; track < end; ++track) {
      forEachSighting(positions, tracks[track], [&](int view, const Eigen::Vector2d& pixel) {
        parts[part][view].Add(pixel);
      });
    }
  });
  for (std::size_t part = 1; part < kTrackParts; ++part) {
    for (std::size_t view = 0; view < views.size(); ++view) parts[0][view].Add(parts[part][view]);
  }
  return std::move(parts[0]);
}

}  // namespace

std::vector<float> ComputeTrackMemory(const core::CameraViews& views,
                                      const std::vector<core::TrackPoint>& tracks, int pixelStep) {
  const core::ViewPositions positions(views);
  std::vector<float> shares;
  for (const Coverage& coverage : measureCoverages(views, positions, tracks)) {
    const double samples = coverage.GetPixelsPerPoint() / (pixelStep * pixelStep);
    shares.push_back(static_cast<float>(samples * kMemoryPerSample));
  }

  std::vector<float> memory(tracks.size());
  const auto takeLargestShare = [&](std::size_t track) {
    forEachSighting(positions, tracks[track], [&](int view, const Eigen::Vector2d&) {
      memory[track] = std::max(memory[track], shares[view]);
    });
  };
  parallelFor(tracks.size(), takeLargestShare, core::kTrackGrain);
  return memory;
}

}  // namespace quiltmere::master
