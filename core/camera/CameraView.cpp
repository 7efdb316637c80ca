/*
 * Derives new camera views from existing ones by cropping, by reduction to a higher pyramid level
 * or by copying. Cropping and reduction both express the new window as a scale and shift of the
 * old pixels, and apply that to the projection so that it keeps matching the window.
 */
#include "core/camera/CameraView.h"

#include <cmath>

namespace quiltmere::core {
namespace {

/// Another window of the same photo, whose pixels are `scale` times the old ones plus `shift`.
CameraView withWindow(const CameraView& view, ImageRect window, double scale,
                      const Eigen::Vector2d& shift) {
  // Starts from a default view, so the images, flag1, flag2 and factors are not carried over.
  CameraView result;
  result.id = view.id;
  result.level = view.level;
  result.nearDepth = view.nearDepth;
  result.farDepth = view.farDepth;
  result.photoFile = view.photoFile;
  result.secondName = view.secondName;
  result.rect = window;
  result.rect.valid = window.width > 0 && window.height > 0;
  result.fullRect = view.fullRect;
  result.flag0 = view.flag0;
  result.intrinsic = view.intrinsic;

  // The last row leaves depths unchanged, so the near and far depths stay valid.
  Eigen::Matrix3d newFromOld;
  newFromOld << scale, 0, shift.x(), 0, scale, shift.y(), 0, 0, 1;
  result.projection = applyImageTransform(newFromOld, view.projection);
  return result;
}

}  // namespace

CameraView CameraView::Crop(const ImageRect& part) const {
  if (part.x == 0 && part.y == 0 && part.width == rect.width && part.height == rect.height) {
    return *this;
  }
  const ImageRect window{rect.x + part.x, rect.y + part.y, part.width, part.height};
  CameraView cropped = withWindow(*this, window, 1, -Eigen::Vector2d(part.x, part.y));
  // The colour and the grey image follow the window; the third does not.
  for (const int image : {0, 1}) {
    cropped.images[image] = images[image].SubImage(part.x, part.y, part.width, part.height);
  }
  return cropped;
}

CameraView downscaleCameraView(const CameraView& view, std::int32_t levels) {
  if (levels <= 0) return view;
  const ImageRect& old = view.rect;
  // Reduces both ends rather than the length, so neighbouring windows still meet. Start 3 and
  // length 3 at one level give 3 - 1 = 2. The sum is 64-bit to avoid overflow.
  const auto reduce = [&](std::int64_t start, std::int64_t length) {
    return static_cast<std::int32_t>(((start + length) >> levels) - (start >> levels));
  };
  const ImageRect window{old.x >> levels, old.y >> levels, reduce(old.x, old.width),
                         reduce(old.y, old.height)};

  // The centre of a reduced pixel is the centre of the block of pixels that it covers.
  const double scale = std::ldexp(1.0, -levels);
  // For one level and a window at 0 the shift is -0.25: pixels 0 and 1 land on -0.25 and 0.25,
  // centred on the new pixel 0.
  const Eigen::Vector2d shift((old.x + 0.5) * scale - 0.5 - window.x,
                              (old.y + 0.5) * scale - 0.5 - window.y);
  CameraView reduced = withWindow(view, window, scale, shift);
  reduced.level += levels;
  return reduced;
}

CameraView copyCameraViewWithIntrinsic(const CameraView& source) {
  CameraView copy = source;
  // The plain copy shares the model, so changing it would reach the source.
  if (source.intrinsic) copy.intrinsic = source.intrinsic->Clone();
  return copy;
}

CameraProjection applyImageTransform(const Eigen::Matrix3d& homography,
                                     const CameraProjection& projection) {
  return {Eigen::Matrix3d(homography * projection.M), Eigen::Vector3d(homography * projection.p4)};
}

}  // namespace quiltmere::core
