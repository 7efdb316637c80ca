#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "General/Common/RefPtr.h"
#include "core/camera/CameraProjection.h"
#include "core/camera/IdIndexedVector.h"
#include "core/camera/ImageRect.h"
#include "core/camera/IntrinsicBase.h"
#include "foundation/image/RgbImage.h"

namespace quiltmere::core {

/// A photo, or a window of it, as a camera that the engines can project into. Copies share the
/// camera model and the pixels of the images.
struct CameraView {
  /// The view of a part of this one's window, given in the window's own pixels.
  CameraView Crop(const ImageRect& part) const;

  /// May be null.
  IntrinsicBase* GetIntrinsic() const { return intrinsic.get(); }
  void SetIntrinsic(IntrinsicBase* model) { intrinsic = model; }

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

using CameraViews = IdIndexedVector<CameraView>;

/// Whether a pixel lies in the view's window and a depth in its range, bounds included.
inline bool isInView(const CameraView& view, const Eigen::Vector2d& pixel, double depth) {
  return pixel.x() >= 0 && pixel.x() <= view.rect.width - 1.0 && pixel.y() >= 0 &&
         pixel.y() <= view.rect.height - 1.0 && depth >= view.nearDepth && depth <= view.farDepth;
}

/// The same for the projection of a world point. False for a point with a NaN.
inline bool isPointVisible(const CameraView& view, const Eigen::Vector3d& point) {
  double depth = 0;
  const Eigen::Vector2d pixel = view.projection.Project(point, depth);
  return isInView(view, pixel, depth);
}

/// The view `levels` (at most 30) further up the image pyramid, without its images. Each level
/// halves the window, rounding down.
CameraView downscaleCameraView(const CameraView& view, std::int32_t levels);

/// A copy with a camera model of its own.
CameraView copyCameraViewWithIntrinsic(const CameraView& source);

/// The projection followed by a homography of the image plane.
CameraProjection applyImageTransform(const Eigen::Matrix3d& homography,
                                     const CameraProjection& projection);

}  // namespace quiltmere::core
