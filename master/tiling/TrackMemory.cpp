#include "master/tiling/TrackMemory.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>

#include "core/camera/ViewPositions.h"
#include "foundation/Parallel.h"

namespace quiltmere::master {
namespace {

constexpr int kCellPixels = 128;
constexpr double kMemoryPerSample = 1.75 * 1.95 / (1 << 20);
constexpr std::size_t kViewsPerBatch = 64;

/// The coarse cells of each image that points fall into, a bit for each cell, column by column,
/// and the number of points of each image. The bits of all images together are few enough to stay
/// in the cache, which decides the time here.
class CoveredCells {
 public:
  explicit CoveredCells(const core::CameraViews& views) {
    std::size_t words = 0;
    for (const core::CameraView& view : views) {
      Layout layout;
      layout.rows = std::max(1, view.rect.height / kCellPixels);
      layout.columns = std::max(1, view.rect.width / kCellPixels);
      layout.cellSize = {1.0 * view.rect.width / layout.columns,
                         1.0 * view.rect.height / layout.rows};
      layout.firstWord = words;
      words += (static_cast<std::size_t>(layout.rows) * layout.columns + kBits - 1) / kBits;
      layouts_.push_back(layout);
    }
    words_.assign(words, 0);
    pointCounts_.assign(views.size(), 0);
  }

  /// For a pixel inside the view's image.
  void Add(int view, const Eigen::Vector2d& pixel) {
    const Layout& layout = layouts_[view];
    const auto row = static_cast<std::size_t>(pixel.y() / layout.cellSize.y());
    const auto column = static_cast<std::size_t>(pixel.x() / layout.cellSize.x());
    const std::size_t cell = column * layout.rows + row;
    words_[layout.firstWord + cell / kBits] |= std::uint64_t{1} << (cell % kBits);
    ++pointCounts_[view];
  }

  /// Takes in the cells of other points, words from `first` up to but excluding `last`.
  void Add(const CoveredCells& other, std::size_t first, std::size_t last) {
    for (std::size_t word = first; word < last; ++word) words_[word] |= other.words_[word];
  }

  std::size_t GetWordCount() const { return words_.size(); }
  std::size_t GetPointCount(int view) const { return pointCounts_[view]; }
  void AddPointCount(int view, std::size_t count) { pointCounts_[view] += count; }

  /// The pixels that the view shares among its points: in each column of cells, all from the
  /// topmost point to the lowest. 0 without points.
  double GetPixelsPerPoint(int view) const {
    const Layout& layout = layouts_[view];
    double cells = 0;
    for (int column = 0; column < layout.columns; ++column) {
      const std::size_t first = static_cast<std::size_t>(column) * layout.rows;
      std::size_t top = first + layout.rows;
      std::size_t bottom = first;
      for (std::size_t cell = first; cell < first + layout.rows; ++cell) {
        if (IsCovered(layout, cell)) {
          top = std::min(top, cell);
          bottom = cell + 1;
        }
      }
      cells += static_cast<double>(bottom > top ? bottom - top : 0);
    }
    const std::size_t points = pointCounts_[view];
    return points == 0 ? 0 : cells * layout.cellSize.prod() / points;
  }

 private:
  static constexpr std::size_t kBits = 64;

  struct Layout {
    int rows = 1;
    int columns = 1;
    Eigen::Vector2d cellSize;
    std::size_t firstWord = 0;
  };

  bool IsCovered(const Layout& layout, std::size_t cell) const {
    return (words_[layout.firstWord + cell / kBits] >> (cell % kBits)) & 1;
  }

  std::vector<Layout> layouts_;
  std::vector<std::uint64_t> words_;
  std::vector<std::size_t> pointCounts_;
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

/// The pixels that each view shares among the points it sees. The tracks are taken in batches
/// into cells that no other thread touches meanwhile, since threads that share cells spend their
/// time taking cache lines from each other; there are as many as threads at work at once.
std::vector<double> measurePixelsPerPoint(const core::CameraViews& views,
                                          const core::ViewPositions& positions,
                                          const std::vector<core::TrackPoint>& tracks) {
  std::mutex mutex;
  std::deque<CoveredCells> parts;
  std::vector<CoveredCells*> idle;
  const auto addBatch = [&](std::size_t batch) {
    CoveredCells* cells = nullptr;
    {
      const std::lock_guard lock(mutex);
      if (idle.empty()) idle.push_back(&parts.emplace_back(views));
      cells = idle.back();
      idle.pop_back();
    }
    const std::size_t end = std::min(tracks.size(), (batch + 1) * core::kTrackGrain);
    for (std::size_t track = batch * core::kTrackGrain; track < end; ++track) {
      forEachSighting(positions, tracks[track],
                      [&](int view, const Eigen::Vector2d& pixel) { cells->Add(view, pixel); });
    }
    const std::lock_guard lock(mutex);
    idle.push_back(cells);
  };
  parallelFor((tracks.size() + core::kTrackGrain - 1) / core::kTrackGrain, addBatch);
  if (parts.empty()) parts.emplace_back(views);

  CoveredCells& all = parts.front();
  constexpr std::size_t kWordsPerBatch = 4096;
  parallelFor((all.GetWordCount() + kWordsPerBatch - 1) / kWordsPerBatch, [&](std::size_t batch) {
    const std::size_t first = batch * kWordsPerBatch;
    const std::size_t last = std::min(all.GetWordCount(), first + kWordsPerBatch);
    for (std::size_t part = 1; part < parts.size(); ++part) all.Add(parts[part], first, last);
  });
  std::vector<double> pixelsPerPoint(views.size());
  parallelFor(
      views.size(),
      [&](std::size_t view) {
        const int position = static_cast<int>(view);
        for (std::size_t part = 1; part < parts.size(); ++part) {
          all.AddPointCount(position, parts[part].GetPointCount(position));
        }
        pixelsPerPoint[view] = all.GetPixelsPerPoint(position);
      },
      kViewsPerBatch);
  return pixelsPerPoint;
}

}  // namespace

std::vector<float> ComputeTrackMemory(const core::CameraViews& views,
                                      const std::vector<core::TrackPoint>& tracks, int pixelStep) {
  const core::ViewPositions positions(views);
  std::vector<float> shares;
  for (const double pixels : measurePixelsPerPoint(views, positions, tracks)) {
    const double samples = pixels / (pixelStep * pixelStep);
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
