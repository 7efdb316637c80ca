#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "General/Common/RefPtr.h"
#include "core/camera/CameraProjection.h"
#include "core/camera/ImageRect.h"
#include "core/camera/IntrinsicBase.h"
#include "foundation/image/RgbImage.h"

namespace quiltmere::core {

/// A photo, or a window of it, as a camera that the engines can project into. Copies share the
/// camera model and the pixels of the images.
struct CameraView {
  /// The id of the calibration's view.
  std::int32_t id = -1;
  /// The level in the image pyramid; 0 is full resolution.
  std::int32_t level = 0;
  /// The view sees the depths from the one to the other.
  double nearDepth = 0;
  double farDepth = 0;
  std::wstring photoFile;
  /// Not stored in files.
  std::wstring secondName;
  /// The window that this view covers, and the whole photo.
  ImageRect rect;
  ImageRect fullRect;
  /// From here to `factors`, the members are carried for the engines. Files hold `flag1`, `flag2`
  /// and `factors`.
  std::array<RgbImage, 3> images;
  bool flag0 = false;
  bool flag1 = false;
  bool flag2 = false;
  std::array<double, 3> factors = {1, 1, 1};
  RefPtr<IntrinsicBase> intrinsic;
  /// From the world to the undistorted pixels of `rect`.
  CameraProjection projection;
};

}  // namespace quiltmere::core
