#include "master/tiling/TrackMemory.h"

#include <algorithm>
#include <atomic>
#include <deque>

#include "core/camera/ViewPositions.h"
#include "foundation/Parallel.h"

namespace quiltmere::master {
namespace {

constexpr int kCellPixels = 128;
constexpr double kMemoryPerSample = 1.75 * 1.95 / (1 << 20);

template <class IsBetter>
void improve(std::atomic<int>& best, int value, const IsBetter& isBetter) {
  int current = best.load(std::memory_order_relaxed);
  while (isBetter(value, current) && !best.compare_exchange_weak(current, value)) {
  }
}

/// The part of an image that points cover: in each column of coarse cells, all from the topmost
/// point to the lowest. Any number of threads may add points.
class Coverage {
 public:
  explicit Coverage(const core::ImageRect& window)
      : size_(window.width, window.height),
        rowCount_(std::max(1, window.height / kCellPixels)),
        columns_(std::max(1, window.width / kCellPixels)),
        cellSize_(size_.x() / columns_.size(), size_.y() / rowCount_) {
    for (Column& column : columns_) column.top = rowCount_;
  }

  /// For a pixel inside the image.
  void Add(const Eigen::Vector2d& pixel) {
    Column& column = columns_[static_cast<std::size_t>(pixel.x() / cellSize_.x())];
    const int row = static_cast<int>(pixel.y() / cellSize_.y());
    improve(column.top, row, std::less<>());
    improve(column.bottom, row + 1, std::greater<>());
    pointCount_.fetch_add(1, std::memory_order_relaxed);
  }

  double GetPixelsPerPoint() const {
    double cells = 0;
    for (const Column& column : columns_) cells += std::max(0, column.bottom - column.top);
    return pointCount_ == 0 ? 0 : cells * cellSize_.prod() / pointCount_;
  }

 private:
  struct Column {
    std::atomic<int> top{0};
    std::atomic<int> bottom{0};
  };

  Eigen::Vector2d size_;
  int rowCount_;
  std::vector<Column> columns_;
  Eigen::Vector2d cellSize_;
  std::atomic<std::uint32_t> pointCount_{0};
};

/// Calls `visit(track, view, pixel)` wherever a track is visible in a view that observes it. All
/// calls for one track come from one thread.
template <class Visit>
void forEachSighting(const core::ViewPositions& views, const std::vector<core::TrackPoint>& tracks,
                     const Visit& visit) {
  const auto visitTrack = [&](std::size_t track) {
    views.ForEach(tracks[track].observations, [&](int position, const core::CameraView& view) {
      double depth = 0;
      const Eigen::Vector2d pixel = view.projection.Project(tracks[track].position, depth);
      if (isInView(view, pixel, depth)) visit(track, position, pixel);
    });
  };
  parallelFor(tracks.size(), visitTrack, core::kTrackGrain);
}

}  // namespace

std::vector<float> computeTrackMemory(const core::CameraViews& views,
                                      const std::vector<core::TrackPoint>& tracks, int pixelStep) {
  const core::ViewPositions positions(views);
  std::deque<Coverage> coverages;
  for (const core::CameraView& view : views) coverages.emplace_back(view.rect);
  forEachSighting(positions, tracks, [&](std::size_t, int view, const Eigen::Vector2d& pixel) {
    coverages[view].Add(pixel);
  });

  std::vector<float> shares;
  for (const Coverage& coverage : coverages) {
    const double samples = coverage.GetPixelsPerPoint() / (pixelStep * pixelStep);
    shares.push_back(static_cast<float>(samples * kMemoryPerSample));
  }
  std::vector<float> memory(tracks.size());
  forEachSighting(positions, tracks, [&](std::size_t track, int view, const Eigen::Vector2d&) {
    memory[track] = std::max(memory[track], shares[view]);
  });
  return memory;
}

}  // namespace quiltmere::master
