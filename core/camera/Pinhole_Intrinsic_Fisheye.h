#pragma once

#include <array>
#include <limits>

#include "core/camera/Pinhole_Intrinsic.h"

namespace quiltmere::core {

/// A fisheye lens. A ray at the angle t from the axis, counted in right angles, meets the image
/// plane at the radius c0 + c1 t + ... + c4 t^4; the matrix a and the offset o turn that point into
/// a pixel.
///
/// The calibration matrix, `GetWidth` and `GetHeight` describe a virtual pinhole camera derived
/// from these. When the offset is not inside the photo, or a00 or a11 is not positive, there is
/// none, and the calibration matrix is diag(0, 0, 1).
class Pinhole_Intrinsic_Fisheye final : public Pinhole_Intrinsic {
 public:
  static constexpr std::size_t kParamCount = 11;

  /// Both coordinates of `Undistort` for a pixel that no ray in front of the camera reaches.
  static constexpr double kNoRay = std::numeric_limits<double>::max();

  Pinhole_Intrinsic_Fisheye(unsigned width, unsigned height, double a00, double a01, double a10,
                            double a11, double ox, double oy, double c0, double c1, double c2,
                            double c3, double c4);

  IntrinsicType GetIntrinsicType() const override { return IntrinsicType::Fisheye; }
  IntrinsicBase* Clone() const override { return new Pinhole_Intrinsic_Fisheye(*this); }

  unsigned GetWidth() const override { return virtualWidth_; }
  unsigned GetHeight() const override { return virtualHeight_; }

  std::vector<double> GetParams() const override;
  bool SetParams(const std::vector<double>& params) override;
  std::vector<int> GetConstantParamIndices(int refineMask) const override;

  bool HasDistortion() const override { return true; }
  /// From a normalised point to a pixel of the photo, and back.
  Eigen::Vector2d Distort(const Eigen::Vector2d& normalized) const override;
  Eigen::Vector2d Undistort(const Eigen::Vector2d& pixel) const override;
  /// The pixel (0, 0) stays where it is.
  Eigen::Vector2d DistortPixel(const Eigen::Vector2d& undistortedPixel) const override;

  bool IsBlindBetween(double minRadius, double maxRadius) const override;

 private:
  Eigen::Vector2d PixelToImagePlane(const Eigen::Vector2d& pixel) const override;
  Eigen::Vector2d NormalizedToPhoto(const Eigen::Vector2d& normalized) const override;
  Eigen::Vector2d PhotoToNormalized(const Eigen::Vector2d& pixel) const override;

  void FindLinearTail();
  void DeriveVirtualPinhole();
  double AngleOfImageRadius(double imageRadius) const;

  Eigen::Matrix2d affine_;
  Eigen::Vector2d center_;
  std::array<double, 5> poly_;
  /// Beyond this normalised radius, where the polynomial stops rising, the image radius is
  /// `linearSlope_` times the normalised one. Infinite when the polynomial never stops.
  double linearRadius_ = std::numeric_limits<double>::infinity();
  double linearSlope_ = 0;
  unsigned virtualWidth_;
  unsigned virtualHeight_;
};

}  // namespace quiltmere::core
