#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/Parallel.h"

namespace quiltmere {

/// The flags of `Raster::Flip`. Both together turn a raster by 180 degrees.
constexpr int kFlipTopToBottom = 1;
constexpr int kFlipLeftToRight = 2;

/// A picture in memory: rows of pixels from the top down, with nothing between them.
///
/// Copies share their pixels, and there is no copy on write: what is written through one is seen
/// through all. Only construction, `Reset` and `Resize` give a raster pixels of its own. A negative
/// width or height counts as 0.
template <class T>
class Raster {
 public:
  Raster() = default;

  /// Zeroed pixels.
  Raster(int width, int height) : Raster(width, height, std::shared_ptr<T[]>()) {}

  /// Pixels set to `value` when `fill` is true, and otherwise zeroed.
  Raster(int width, int height, bool fill, const T& value) : Raster(width, height) {
    if (fill) std::fill_n(pixels(), pixelCount(), value);
  }

  /// Adopts pixels made with new[], or only views pixels that outlive the raster and its copies.
  /// Null gives zeroed pixels.
  Raster(int width, int height, T* pixels, bool takeOwnership)
      : Raster(width, height,
               takeOwnership ? std::shared_ptr<T[]>(pixels)
                             : std::shared_ptr<T[]>(std::shared_ptr<T[]>(), pixels)) {}

  /// Shares pixels with their other owners. Null gives zeroed pixels.
  Raster(int width, int height, std::shared_ptr<T[]> pixels)
      : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(std::move(pixels)) {
    if (!pixels_ && !IsEmpty()) pixels_.reset(new T[pixelCount()]());
  }

  // Moving is copying, since a moved-from raster would keep its size and lose its pixels.
  Raster(const Raster&) = default;
  Raster& operator=(const Raster&) = default;

  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t pixelCount() const { return static_cast<std::size_t>(width_) * height_; }
  bool IsEmpty() const { return pixelCount() == 0; }
  /// How many rasters own these pixels; 0 for a view.
  long sharedCount() const { return pixels_.use_count(); }

  T* pixels() { return pixels_.get(); }
  const T* pixels() const { return pixels_.get(); }
  /// The pixels as the interleaved samples that image files are written from.
  const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(pixels()); }

  T* Row(std::size_t y) { return pixels() + y * width_; }
  const T* Row(std::size_t y) const { return pixels() + y * width_; }
  /// The pixel of column `x` and row `y`, which must lie inside.
  T& operator()(std::size_t x, std::size_t y) { return Row(y)[x]; }
  const T& operator()(std::size_t x, std::size_t y) const { return Row(y)[x]; }

  /// Gives up this raster's share of the pixels and leaves it empty.
  void Release() { *this = Raster(); }

  /// Starts again, as the constructor with these arguments does.
  void Reset(T* pixels, int width, int height, bool takeOwnership) {
    *this = Raster(width, height, pixels, takeOwnership);
  }

  /// Keeps the pixels as they are when their number stays and this raster is their only owner;
  /// otherwise makes zeroed ones.
  void Resize(int width, int height) {
    const bool sameCount =
        width > 0 && height > 0 && static_cast<std::size_t>(width) * height == pixelCount();
    *this = Raster(width, height, sameCount && sharedCount() == 1 ? pixels_ : nullptr);
  }

  /// Mirrors the pixels in place.
  void Flip(int flags) {
    if (flags & kFlipTopToBottom) {
      ForEachRow(height_ / 2, [this](std::size_t y) {
        std::swap_ranges(Row(y), Row(y) + width_, Row(height_ - 1 - y));
      });
    }
    if (flags & kFlipLeftToRight) {
      ForEachRow(height_, [this](std::size_t y) { std::reverse(Row(y), Row(y) + width_); });
    }
  }

  /// Resizes `out` and fills its rows with this raster's columns. `out` may be this raster.
  void Transpose(Raster& out) const {
    // The extra share keeps `out` from reusing the very pixels that are being read.
    const Raster source = *this;
    out.Resize(source.height_, source.width_);
    ForEachRow(out.height_, [&](std::size_t y) {
      for (int x = 0; x < out.width_; ++x) out(x, y) = source(y, x);
    });
  }

  /// A copy of the rectangle whose top-left pixel is (x, y); empty unless it lies wholly inside.
  Raster SubImage(int x, int y, int width, int height) const {
    if (x < 0 || y < 0 || width < 0 || height < 0 || width > width_ - x || height > height_ - y) {
      return {};
    }
    Raster part(width, height);
    for (int row = 0; row < height; ++row) std::copy_n(Row(y + row) + x, width, part.Row(row));
    return part;
  }

 private:
  template <class Body>
  static void ForEachRow(int rows, const Body& body) {
    constexpr std::size_t kRowsPerTask = 64;
    parallelFor(rows, body, kRowsPerTask);
  }

  int width_ = 0;
  int height_ = 0;
  std::shared_ptr<T[]> pixels_;
};

using GrayImage = Raster<std::uint8_t>;

}  // namespace quiltmere
