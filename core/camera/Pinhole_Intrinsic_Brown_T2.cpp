#include "core/camera/Pinhole_Intrinsic_Brown_T2.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/LU>

#include "core/camera/LensMath.h"

namespace quiltmere::core {

Pinhole_Intrinsic_Brown_T2::Pinhole_Intrinsic_Brown_T2(unsigned width, unsigned height,
                                                       double focal, double cx, double cy,
                                                       double aspect, double skew, double k1,
                                                       double k2, double k3, double t1, double t2)
    : Pinhole_Intrinsic(width, height, focal, cx, cy, aspect, skew),
      radial_{1, k1, k2, k3},
      t1_(t1),
      t2_(t2) {
  if (!HasDistortion()) return;
  FindLimit();
  FindValidRadius();
}

void Pinhole_Intrinsic_Brown_T2::FindLimit() {
  constexpr double kFirstR2 = 0.25;
  constexpr double kGrowth = 1.05;
  constexpr double kLeastFactor = 0.33;
  constexpr double kGreatestFactor = 3.0;

  r2Limit_ = kFirstR2;
  double previous = 0;
  while (true) {
    r2Limit_ *= kGrowth;
    factorAtLimit_ = evaluatePolynomial(radial_, r2Limit_);
    const double distortedR2 = DistortSquaredRadius(r2Limit_);
    const bool isPlausible = factorAtLimit_ > kLeastFactor && factorAtLimit_ < kGreatestFactor;
    if (!(isPlausible && distortedR2 > previous)) return;
    previous = distortedR2;
  }
}

void Pinhole_Intrinsic_Brown_T2::FindValidRadius() {
  // The distorted squared radius u L(u)^2 grows where L(u) + 2 u L'(u) is positive. A scan finds
  // where that first ends, short of the limit, and a bisection pins it down.
  constexpr int kScanSteps = 1000;
  const std::array<double, 4> growth{1, 3 * radial_[1], 5 * radial_[2], 7 * radial_[3]};
  const auto firstEnd = [this](const auto& shrinking) {
    for (int step = 1; step <= kScanSteps; ++step) {
      const double r2 = r2Limit_ * step / kScanSteps;
      if (shrinking(r2) >= 0) return bisect(shrinking, 0, r2Limit_ * (step - 1) / kScanSteps, r2);
    }
    return r2Limit_;
  };
  r2Fold_ = firstEnd([&](double r2) { return -evaluatePolynomial(growth, r2); });
  distortedR2AtFold_ = DistortSquaredRadius(r2Fold_);

  // The Jacobian of the model is symmetric: the radial terms give it the eigenvalues L and
  // L + 2 u L', the tangential ones add eigenvalues of at most 6 |t| r in size. Where the first
  // two exceed the third, it is positive definite, and the model is one to one on that disc.
  const double tangential = std::sqrt(t1_ * t1_ + t2_ * t2_);
  r2Valid_ = tangential == 0 ? r2Fold_ : firstEnd([&](double r2) {
    const double leastRadialEigenvalue =
        std::min(evaluatePolynomial(radial_, r2), evaluatePolynomial(growth, r2));
    return 6 * tangential * std::sqrt(r2) - leastRadialEigenvalue;
  });
}

std::vector<double> Pinhole_Intrinsic_Brown_T2::GetParams() const {
  std::vector<double> params = Pinhole_Intrinsic::GetParams();
  params.insert(params.end(), {radial_[1], radial_[2], radial_[3], t1_, t2_});
  return params;
}

bool Pinhole_Intrinsic_Brown_T2::SetParams(const std::vector<double>& params) {
  if (params.size() != kParamCount) return false;
  const auto& p = params;
  *this = Pinhole_Intrinsic_Brown_T2(GetImageWidth(), GetImageHeight(), p[0], p[1], p[2], p[3],
                                     p[4], p[5], p[6], p[7], p[8], p[9]);
  return true;
}

std::vector<int> Pinhole_Intrinsic_Brown_T2::GetConstantParamIndices(int refineMask) const {
  return IndicesOutsideMask(refineMask, {{kRefineFocalLength, {0}},
                                         {kRefinePrincipalPoint, {1, 2}},
                                         {kRefineAspectAndSkew, {3, 4}},
                                         {kRefineDistortion, {5, 6, 7, 8, 9}}});
}

bool Pinhole_Intrinsic_Brown_T2::HasDistortion() const {
  return radial_[1] != 0 || radial_[2] != 0 || radial_[3] != 0 || t1_ != 0 || t2_ != 0;
}

Eigen::Vector2d Pinhole_Intrinsic_Brown_T2::Distort(const Eigen::Vector2d& normalized) const {
  const double r2 = normalized.squaredNorm();
  const double factor = r2 > r2Limit_ ? factorAtLimit_ : evaluatePolynomial(radial_, r2);
  const auto [x, y] = applyBrownTerms(normalized.x(), normalized.y(), factor, t1_, t2_);
  return {x, y};
}

Eigen::Vector2d Pinhole_Intrinsic_Brown_T2::Undistort(const Eigen::Vector2d& distorted) const {
  Eigen::Vector2d radially = UndistortRadially(distorted);
  if (t1_ == 0 && t2_ == 0) return radially;
  Eigen::Vector2d point = RefineTowards(distorted, radially, false);
  if (point.squaredNorm() <= r2Valid_) return point;
  // Points from inside the fold lie at most the tangential shift there beyond its radius.
  const double tangentialShift = 3 * std::sqrt(t1_ * t1_ + t2_ * t2_) * r2Limit_;
  const double reach = std::sqrt(distortedR2AtFold_) + tangentialShift;
  if (!(distorted.squaredNorm() <= reach * reach)) return point;
  // The tangential terms carry points just inside the fold beyond the largest distorted radius
  // that the radial terms reach, which the radial inverse then takes beyond the fold. Such a
  // point is sought on the inner side of the fold, where the model is one to one, before
  // elsewhere: from the valid radius, and up to where the fold lies in its direction.
  constexpr double kJustInside = 1 - 1e-9;
  const Eigen::Vector2d start = radially.normalized() * std::sqrt(r2Valid_ * kJustInside);
  const Eigen::Vector2d inside = RefineTowards(distorted, start, true);
  constexpr double kSolved = 1e-12;
  const double residualInside = (Distort(inside) - distorted).norm();
  const double residualOutside = (Distort(point) - distorted).norm();
  return residualInside <= std::max(kSolved, residualOutside) ? inside : point;
}

Eigen::Vector2d Pinhole_Intrinsic_Brown_T2::RefineTowards(const Eigen::Vector2d& distorted,
                                                          Eigen::Vector2d point,
                                                          bool insideFold) const {
  // The tangential terms are small beside the radial ones, so the start lies close to the
  // solution, and Newton's method from there converges in a few steps. A step that does not bring
  // the distorted point closer, or that crosses the fold where it must not, is halved, and the
  // best point found is kept. Inside the fold the Jacobian, which is symmetric, is positive
  // definite; beyond the limit it is again, so a step must not jump there either.
  constexpr int kMostSteps = 60;
  constexpr int kMostHalvings = 60;
  constexpr double kResidual = 1e-15;
  double residual = (Distort(point) - distorted).norm();
  for (int step = 0; step < kMostSteps && residual > kResidual; ++step) {
    const Eigen::Matrix2d jacobian = DistortionJacobian(point);
    if (std::abs(jacobian.determinant()) < std::numeric_limits<double>::min()) break;
    Eigen::Vector2d change = jacobian.inverse() * (distorted - Distort(point));
    bool closer = false;
    for (int halving = 0; halving < kMostHalvings && !closer; ++halving, change /= 2) {
      const Eigen::Vector2d tried = point + change;
      if (insideFold && !(tried.squaredNorm() < r2Limit_ && IsInsideFold(tried))) continue;
      const double triedResidual = (Distort(tried) - distorted).norm();
      if (triedResidual < residual) {
        point = tried;
        residual = triedResidual;
        closer = true;
      }
    }
    if (!closer) break;
  }
  return point;
}

bool Pinhole_Intrinsic_Brown_T2::IsInsideFold(const Eigen::Vector2d& normalized) const {
  const Eigen::Matrix2d jacobian = DistortionJacobian(normalized);
  return jacobian.trace() > 0 && jacobian.determinant() > 0;
}

Eigen::Vector2d Pinhole_Intrinsic_Brown_T2::UndistortRadially(
    const Eigen::Vector2d& distorted) const {
  const double distortedR2 = distorted.squaredNorm();
  if (distortedR2 == 0) return distorted;
  return distorted * std::sqrt(UndistortSquaredRadius(distortedR2) / distortedR2);
}

Eigen::Matrix2d Pinhole_Intrinsic_Brown_T2::DistortionJacobian(
    const Eigen::Vector2d& normalized) const {
  const double x = normalized.x();
  const double y = normalized.y();
  const double r2 = normalized.squaredNorm();
  const bool constant = r2 > r2Limit_;
  const double factor = constant ? factorAtLimit_ : evaluatePolynomial(radial_, r2);
  const std::array<double, 3> slope{radial_[1], 2 * radial_[2], 3 * radial_[3]};
  const double factorSlope = constant ? 0 : evaluatePolynomial(slope, r2);
  const double cross = 2 * x * y * factorSlope + 2 * t1_ * x + 2 * t2_ * y;
  Eigen::Matrix2d jacobian;
  jacobian << factor + 2 * x * x * factorSlope + 2 * t1_ * y + 6 * t2_ * x, cross,  //
      cross, factor + 2 * y * y * factorSlope + 6 * t1_ * y + 2 * t2_ * x;
  return jacobian;
}

double Pinhole_Intrinsic_Brown_T2::DistortSquaredRadius(double r2) const {
  const double factor = evaluatePolynomial(radial_, r2);
  return r2 * factor * factor;
}

double Pinhole_Intrinsic_Brown_T2::UndistortSquaredRadius(double distortedR2) const {
  // Where the polynomial reaches the radius short of the fold, the point came from there,
  // even when the constant factor could have brought it too.
  const double r2AtConstantFactor = distortedR2 / factorAtLimit_ / factorAtLimit_;
  if (r2AtConstantFactor > r2Limit_ && !(distortedR2 <= distortedR2AtFold_)) {
    return r2AtConstantFactor;
  }

  // Short of the fold the distorted radius rises, so the bracket holds one solution only.
  const auto distort = [this](double r2) { return DistortSquaredRadius(r2); };
  double low = std::min(distortedR2, r2Fold_);
  double high = low;
  while (distort(high) < distortedR2 && high < r2Fold_) {
    high = std::min(high * kBracketGrowth, r2Fold_);
  }
  while (distort(low) > distortedR2) low /= kBracketGrowth;
  return bisect(distort, distortedR2, low, high);
}

bool Pinhole_Intrinsic_Brown_T2::IsBlindBetween(double minRadius, double maxRadius) const {
  const double minR2 = minRadius * minRadius;
  const double maxR2 = maxRadius * maxRadius;

  double leastFactor = std::numeric_limits<double>::infinity();
  if (minR2 <= r2Limit_) {
    leastFactor = polynomialLowerBound(radial_, minR2, std::min(maxR2, r2Limit_));
  }
  if (maxR2 > r2Limit_) leastFactor = std::min(leastFactor, std::abs(factorAtLimit_));

  // The tangential terms move a point by at most 3 |t| r^2. They have no limit, so they do bring
  // a spot near the horizon back into the photo.
  const double tangential = std::sqrt(t1_ * t1_ + t2_ * t2_);
  const double greatestShift = tangential == 0 ? 0 : 3 * tangential * maxR2;
  return IsBeyondCorners(minRadius * leastFactor - greatestShift);
}

}  // namespace quiltmere::core
