/*
 * Maps normalised points to photo pixels and back through a polynomial in the angle from the axis,
 * and derives a pinhole camera that covers much the same view. Construction first finds where the
 * polynomial gives way to a straight tail, then probes four pixels around the centre to size the
 * virtual camera. Distorting turns radius into angle, angle into image radius, and that into a
 * pixel; undistorting runs backwards and has to search for the angle. Both directions share the
 * tail's start and slope.
 */
#include "core/camera/Pinhole_Intrinsic_Fisheye.h"

#include <algorithm>
#include <cmath>

#include <Eigen/LU>

#include "core/camera/LensMath.h"

namespace quiltmere::core {
namespace {

/// The angle from the axis, in right angles, of the ray with this normalised radius.
double angleOfRadius(double radius) { return std::atan(radius) * M_2_PI; }

/// Cuts off the fraction; what no 32-bit size can hold becomes the nearest that can be held.
unsigned toImageSize(double pixels) {
  constexpr double kGreatest = std::numeric_limits<std::int32_t>::max();
  // The comparison is also false for NaN, which therefore becomes 0 instead of reaching a cast
  // that is undefined for it.
  return pixels > 0 ? static_cast<unsigned>(std::min(pixels, kGreatest)) : 0;
}

}  // namespace

Pinhole_Intrinsic_Fisheye::Pinhole_Intrinsic_Fisheye(unsigned width, unsigned height, double a00,
                                                     double a01, double a10, double a11, double ox,
                                                     double oy, double c0, double c1, double c2,
                                                     double c3, double c4)
    : Pinhole_Intrinsic(width, height, 0, 0, 0, 1, 0),
      affine_{{a00, a01}, {a10, a11}},
      center_(ox, oy),
      poly_{c0, c1, c2, c3, c4},
      virtualWidth_(width),
      virtualHeight_(height) {
  // The virtual pinhole undistorts pixels, which needs the tail.
  FindLinearTail();
  DeriveVirtualPinhole();
}

// Samples the polynomial at radii growing by a tenth, from 0.275 up to 1200, and starts the tail
// at the first sample that is not above the one before. The slope is the image radius there over
// the radius, so both branches of `Distort` meet at that point. The fields are written only when
// such a sample turns up, so this relies on their initial values.
void Pinhole_Intrinsic_Fisheye::FindLinearTail() {
  constexpr double kFirstRadius = 0.25;
  constexpr double kGrowth = 1.1;
  constexpr double kLastRadius = 1200;

  double previous = 0;
  for (double radius = kFirstRadius * kGrowth; radius <= kLastRadius; radius *= kGrowth) {
    const double imageRadius = evaluatePolynomial(poly_, angleOfRadius(radius));
    if (!(imageRadius > previous)) {
      linearRadius_ = radius;
      linearSlope_ = imageRadius / radius;
      return;
    }
    previous = imageRadius;
  }
}

void Pinhole_Intrinsic_Fisheye::DeriveVirtualPinhole() {
  // The virtual image reaches this far into the image plane, unless the photo ends sooner.
  constexpr double kImageRadius = 0.7;
  constexpr double kGreatestNormalized = 100;

  const Eigen::Array2d size(GetImageWidth(), GetImageHeight());
  const Eigen::Array2d scale = affine_.diagonal();
  const Eigen::Array2d center = center_;
  // Leaves the virtual size equal to the photo size and the calibration matrix as the constructor
  // set it.
  if ((center <= 0).any() || (center >= size).any() || (scale <= 0).any()) return;

  // How far the image extends from the axis in one direction, in normalised units.
  const auto reach = [&](int axis, double sign) {
    const double toEdge = sign < 0 ? center[axis] : size[axis] - center[axis];
    Eigen::Vector2d probe = center_;
    probe[axis] += sign * std::min(kImageRadius * scale[axis], toEdge);
    const Eigen::Vector2d normalized = Undistort(probe);
    const double distance = sign * normalized[axis];
    // The kNoRay test can't be left to the distance: towards the left or top the sign turns that
    // huge value negative, and it would pass the upper limit.
    const bool isUsable = normalized.x() != kNoRay && distance <= kGreatestNormalized;
    return isUsable ? distance : kGreatestNormalized;
  };

  // Near the axis a lens with c1 = 1 moves 2/pi image units per normalised unit, so this focal
  // length keeps the photo's scale there. With a scale of 1000, c1 = 1, the other coefficients 0
  // and 1000 pixels to each side, the probe at 0.7 undistorts to tan(63°) = 1.963; times 636.6
  // this gives cx = 1249 and a width of 2498.
  const double focal = scale.minCoeff() * M_2_PI;
  const double cx = reach(0, -1) * focal;
  const double cy = reach(1, -1) * focal;
  SetCalibrationMatrix(focal, cx, cy, 1, 0);
  virtualWidth_ = toImageSize(reach(0, 1) * focal + cx);
  virtualHeight_ = toImageSize(reach(1, 1) * focal + cy);
}

std::vector<double> Pinhole_Intrinsic_Fisheye::GetParams() const {
  std::vector<double> params = {affine_(0, 0), affine_(0, 1), affine_(1, 0),
                                affine_(1, 1), center_.x(),   center_.y()};
  params.insert(params.end(), poly_.begin(), poly_.end());
  return params;
}

// Builds a new object so that the tail and the virtual camera follow the new values; a tail found
// for the old polynomial would otherwise survive. The order is that of `GetParams`, and a list of
// the wrong length changes nothing.
bool Pinhole_Intrinsic_Fisheye::SetParams(const std::vector<double>& params) {
  if (params.size() != kParamCount) return false;
  const auto& p = params;
  *this = Pinhole_Intrinsic_Fisheye(GetImageWidth(), GetImageHeight(), p[0], p[1], p[2], p[3], p[4],
                                    p[5], p[6], p[7], p[8], p[9], p[10]);
  return true;
}

std::vector<int> Pinhole_Intrinsic_Fisheye::GetConstantParamIndices(int refineMask) const {
  return IndicesOutsideMask(refineMask, {{kRefineFocalLength, {0}},
                                         {kRefinePrincipalPoint, {1, 2}},
                                         {kRefineDistortion, {3, 4, 5, 6}}});
}

Eigen::Vector2d Pinhole_Intrinsic_Fisheye::Distort(const Eigen::Vector2d& normalized) const {
  const double radius = normalized.norm();
  // The axis has no direction to scale, and the division below would be 0/0.
  if (radius == 0) return center_;
  const double imageRadius = radius > linearRadius_
                                 ? radius * linearSlope_
                                 : evaluatePolynomial(poly_, angleOfRadius(radius));
  return affine_ * (normalized * imageRadius / radius) + center_;
}

Eigen::Vector2d Pinhole_Intrinsic_Fisheye::Undistort(const Eigen::Vector2d& pixel) const {
  if (affine_.determinant() == 0) return {kNoRay, kNoRay};
  const Eigen::Vector2d inImagePlane = PixelToImagePlane(pixel);
  const double imageRadius = inImagePlane.norm();
  if (imageRadius == 0) return Eigen::Vector2d::Zero();
  // Without a tail the product would be zero times infinity.
  if (std::isfinite(linearRadius_) && imageRadius > linearSlope_ * linearRadius_) {
    return inImagePlane / linearSlope_;
  }
  const double angle = AngleOfImageRadius(imageRadius);
  // At a right angle or more the tangent passes its pole, and no normalised point stands for such
  // a ray.
  if (std::abs(angle) >= 1) return {kNoRay, kNoRay};
  return inImagePlane * (std::tan(angle * M_PI_2) / imageRadius);
}

// Widens a bracket from the image radius upwards or downwards, whichever way the polynomial there
// calls for, then bisects. At most one end moves. If the search gets as far as a factor of 5, that
// end is returned as it is, so the result need not solve the equation. `Undistort` handles radius
// 0 beforehand.
double Pinhole_Intrinsic_Fisheye::AngleOfImageRadius(double imageRadius) const {
  // A real lens has c1 near 1, so the search starts at the radius itself and does not stray far.
  constexpr double kSearchRatio = 5;
  const double lowest = imageRadius / kSearchRatio;
  const double highest = imageRadius * kSearchRatio;

  const auto radiusAt = [this](double angle) { return evaluatePolynomial(poly_, angle); };
  double low = imageRadius;
  double high = imageRadius;
  while (high < highest && radiusAt(high) < imageRadius) high *= kBracketGrowth;
  if (high >= highest) return high;
  while (low > lowest && radiusAt(low) > imageRadius) low /= kBracketGrowth;
  if (low <= lowest) return low;
  return bisect(radiusAt, imageRadius, low, high);
}

Eigen::Vector2d Pinhole_Intrinsic_Fisheye::DistortPixel(
    const Eigen::Vector2d& undistortedPixel) const {
  if (undistortedPixel == Eigen::Vector2d::Zero()) return undistortedPixel;
  return Pinhole_Intrinsic::DistortPixel(undistortedPixel);
}

bool Pinhole_Intrinsic_Fisheye::IsBlindBetween(double minRadius, double maxRadius) const {
  // The axis itself lands on the centre, whatever c0 is.
  if (minRadius == 0) return false;
  double leastImageRadius = std::numeric_limits<double>::infinity();
  if (minRadius <= linearRadius_) {
    // The angle grows with the radius, so the ends of the radius range are also the ends of the
    // angle range.
    leastImageRadius = polynomialLowerBound(poly_, angleOfRadius(minRadius),
                                            angleOfRadius(std::min(maxRadius, linearRadius_)));
  }
  if (maxRadius > linearRadius_) {
    // The tail's image radius grows in size with the radius, so its least value is at its near
    // end. For a tail from 3 and a range of 2 to 5, the polynomial covers 2 to 3 and the tail
    // counts from 3.
    const double tailStart = std::max(minRadius, linearRadius_);
    leastImageRadius = std::min(leastImageRadius, tailStart * std::abs(linearSlope_));
  }
  return IsBeyondCorners(leastImageRadius);
}

Eigen::Vector2d Pinhole_Intrinsic_Fisheye::PixelToImagePlane(const Eigen::Vector2d& pixel) const {
  // Needs an invertible matrix, which `Undistort` checks before it calls this.
  return affine_.inverse() * (pixel - center_);
}

Eigen::Vector2d Pinhole_Intrinsic_Fisheye::NormalizedToPhoto(
    const Eigen::Vector2d& normalized) const {
  // `Distort` already applies the matrix and the offset, so the calibration matrix, which belongs
  // to the virtual pinhole, has no part here.
  return Distort(normalized);
}

Eigen::Vector2d Pinhole_Intrinsic_Fisheye::PhotoToNormalized(const Eigen::Vector2d& pixel) const {
  return Undistort(pixel);
}

}  // namespace quiltmere::core
