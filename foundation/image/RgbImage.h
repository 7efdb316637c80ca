#pragma once

#include <cstdint>

#include <quiltmereSDK/Rgb.h>

#include "foundation/image/Raster.h"
#include "foundation/platform/Path.h"

namespace quiltmere {

using RgbPixel = quiltmereSDK::Rgb<std::uint8_t>;

/// A photo, a texture or any other colour picture.
class RgbImage : public Raster<RgbPixel> {
 public:
  static constexpr int kChannels = 3;

  using Raster::Raster;
  RgbImage() = default;
  /// Implicit, so that the result of `SubImage` is a colour picture again.
  RgbImage(const Raster& raster) : Raster(raster) {}

  /// The colour between pixel centres, which lie on whole coordinates. The row comes first. A
  /// position outside moves to the nearest edge; an empty picture is black.
  RgbPixel SampleBilinear(double y, double x) const;
};

struct RgbaPixel {
  std::uint8_t red, green, blue, alpha;
};

class RgbaImage : public Raster<RgbaPixel> {
 public:
  static constexpr int kChannels = 4;

  using Raster::Raster;

  /// Resizes `out` and fills it with this picture as it looks over black.
  void ToRgb(RgbImage& out) const;
};

/// Decodes a file of three or four channels and turns it upright by its EXIF orientation. Any other
/// file, a grey one included, fails and leaves `out` as it was.
bool loadRgbImage(const Path& file, RgbImage& out);

}  // namespace quiltmere
