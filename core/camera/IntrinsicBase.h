#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "General/Common/Referenced.h"
#include "core/camera/ImageRect.h"

namespace quiltmere::core {

/// The kinds of camera model, by the codes that files hold.
enum class IntrinsicType : std::int32_t { None = 0, Pinhole = 1, BrownT2 = 4, Fisheye = 5 };

/// The groups of parameters that an adjustment may refine, as bits of a mask.
enum RefineGroup : int {
  kRefineFocalLength = 1,
  kRefinePrincipalPoint = 2,
  kRefineAspectAndSkew = 4,
  kRefineDistortion = 8,
};

/// How one camera maps directions in its own frame to pixels, and back.
///
/// The camera looks along +Z, and the point (X, Y, Z) has the *normalised* form (X/Z, Y/Z). Pixels
/// count from the top-left corner. An *undistorted* pixel is what an ideal pinhole camera with the
/// calibration matrix would see; a *distorted* one is a position in the real photo.
///
/// Threads may share a model as long as none calls `SetParams`.
class IntrinsicBase : public Referenced {
 public:
  virtual IntrinsicType GetIntrinsicType() const = 0;

  /// A new, equal model, with a count of 0.
  virtual IntrinsicBase* Clone() const = 0;

  /// The size of the real photo.
  virtual unsigned GetImageWidth() const = 0;
  virtual unsigned GetImageHeight() const = 0;

  /// The size of the undistorted image, which differs from the photo's only for a fisheye.
  virtual unsigned GetWidth() const = 0;
  virtual unsigned GetHeight() const = 0;

  /// K, which takes a normalised point to its undistorted pixel.
  virtual const Eigen::Matrix3d& GetCalibrationMatrix() const = 0;

  /// The parameters, in the order of the model's constructor.
  virtual std::vector<double> GetParams() const = 0;

  /// Replaces all parameters. A wrong number of them gives false and changes nothing.
  virtual bool SetParams(const std::vector<double>& params) = 0;

  /// The indices of the parameters whose `RefineGroup` is not in the mask.
  virtual std::vector<int> GetConstantParamIndices(int refineMask) const = 0;

  /// The pixel of a point in the camera's frame, distorted unless asked otherwise. The caller
  /// checks that the point lies in front of the camera.
  virtual Eigen::Vector2d Project(const Eigen::Vector3d& pointInCamera,
                                  bool skipDistortion = false) const = 0;

  /// K and its inverse, without distortion. Rays have Z = 1, not unit length.
  virtual Eigen::Vector2d NormalizedToPixel(const Eigen::Vector2d& normalized) const = 0;
  virtual Eigen::Vector2d PixelToNormalized(const Eigen::Vector2d& pixel) const = 0;
  virtual Eigen::Matrix3Xd PixelsToRays(const Eigen::Matrix2Xd& pixels) const = 0;

  virtual bool HasDistortion() const = 0;

  /// The lens alone, from a normalised point and back to one. The distorted side is a normalised
  /// point too, except for a fisheye, where it is a pixel: code that serves every model calls
  /// `Project`, `DistortPixel` and `UndistortPixel`.
  virtual Eigen::Vector2d Distort(const Eigen::Vector2d& normalized) const = 0;
  virtual Eigen::Vector2d Undistort(const Eigen::Vector2d& distorted) const = 0;

  virtual Eigen::Vector2d DistortPixel(const Eigen::Vector2d& undistortedPixel) const = 0;
  virtual Eigen::Vector2d UndistortPixel(const Eigen::Vector2d& distortedPixel) const = 0;

  /// Whether the photo holds something for this pixel of the undistorted image.
  virtual bool IsUndistortedPixelInside(int x, int y) const = 0;

  /// Whether that is so all around the ring of pixels that lies `inset` inside the image's edge.
  virtual bool IsBorderInside(unsigned inset) const = 0;

  /// The image, shrunk on all four sides by the least inset whose ring is inside. Where no ring is,
  /// the rectangle has next to no width, and its height may be negative.
  virtual ImageRect GetValidRegion() const = 0;

  /// True only if every normalised point whose distance from the axis lies between the two radii
  /// projects outside the photo. False promises nothing. `maxRadius` may be infinite.
  virtual bool IsBlindBetween(double minRadius, double maxRadius) const = 0;
};

}  // namespace quiltmere::core
