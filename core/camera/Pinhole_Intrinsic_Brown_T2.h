#pragma once

#include <array>

#include "core/camera/Pinhole_Intrinsic.h"

namespace quiltmere::core {

/// A pinhole camera with three radial and two tangential terms of distortion.
///
/// Far from the axis the radial polynomial turns back or runs away, which would bring points from
/// outside the field of view into the photo. From there on the radial factor is held constant.
///
/// Within the valid radius the model is one to one, so that undistorting undoes distorting there,
/// to far below a pixel. It ends at the limit, or before it at the fold, where the distorted radius
/// of the radial terms stops growing; the tangential terms draw it in a little further.
class Pinhole_Intrinsic_Brown_T2 final : public Pinhole_Intrinsic {
 public:
  static constexpr std::size_t kParamCount = 10;

  Pinhole_Intrinsic_Brown_T2(unsigned width, unsigned height, double focal, double cx, double cy,
                             double aspect, double skew, double k1, double k2, double k3, double t1,
                             double t2);

  IntrinsicType GetIntrinsicType() const override { return IntrinsicType::BrownT2; }
  IntrinsicBase* Clone() const override { return new Pinhole_Intrinsic_Brown_T2(*this); }

  std::vector<double> GetParams() const override;
  bool SetParams(const std::vector<double>& params) override;
  std::vector<int> GetConstantParamIndices(int refineMask) const override;

  bool HasDistortion() const override;
  Eigen::Vector2d Distort(const Eigen::Vector2d& normalized) const override;
  /// Inverts the whole model, radial and tangential terms. A point that the model takes there from
  /// within the valid radius comes back there, where distorting the result gives the input back to
  /// far below a pixel, also beside the fold where the tangential terms carry it past the largest
  /// radius of the radial terms; any other comes back divided by the factor at the limit, and then
  /// has the tangential terms undone as far as they can be. The result is always finite.
  Eigen::Vector2d Undistort(const Eigen::Vector2d& distorted) const override;

  bool IsBlindBetween(double minRadius, double maxRadius) const override;

 private:
  void FindLimit();
  void FindValidRadius();
  double DistortSquaredRadius(double r2) const;
  double UndistortSquaredRadius(double distortedR2) const;
  /// Newton's method from `point` towards the point that distorts to `distorted`; with
  /// `insideFold`, it takes no step across the fold.
  Eigen::Vector2d RefineTowards(const Eigen::Vector2d& distorted, Eigen::Vector2d point,
                                bool insideFold) const;
  /// Whether the model is one to one around `normalized`, short of the limit.
  bool IsInsideFold(const Eigen::Vector2d& normalized) const;
  /// The radial inverse of `distorted`.
  Eigen::Vector2d UndistortRadially(const Eigen::Vector2d& distorted) const;
  /// The change of `Distort` with the normalised point.
  Eigen::Matrix2d DistortionJacobian(const Eigen::Vector2d& normalized) const;

  /// The radial factor as a polynomial in the squared radius: 1, k1, k2, k3.
  std::array<double, 4> radial_;
  double t1_;
  double t2_;
  /// The squared radius beyond which the radial factor stays at `factorAtLimit_`.
  double r2Limit_ = 1;
  double factorAtLimit_ = 1;
  /// The squared radius where the distorted radius of the radial terms stops growing, and the
  /// squared distorted radius there.
  double r2Fold_ = 1;
  double distortedR2AtFold_ = 1;
  /// The squared valid radius: the fold, drawn in by the tangential terms.
  double r2Valid_ = 1;
};

}  // namespace quiltmere::core
