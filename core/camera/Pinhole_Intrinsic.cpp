/*
 * Chains the steps from a point in the camera's frame to a photo pixel: division by Z, the lens,
 * then K; the way back inverts K first and the lens second. The lens steps are virtual, so a
 * derived model that overrides them also changes projection and the border tests. Those tests send
 * pixels of the undistorted image through `DistortPixel` and check where they land, and
 * `GetValidRegion` searches over such rings.
 */
#include "core/camera/Pinhole_Intrinsic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <Eigen/LU>

namespace quiltmere::core {

Pinhole_Intrinsic::Pinhole_Intrinsic(unsigned width, unsigned height, double focal, double cx,
                                     double cy, double aspect, double skew)
    : width_(width), height_(height) {
  SetCalibrationMatrix(focal, cx, cy, aspect, skew);
}

void Pinhole_Intrinsic::SetCalibrationMatrix(double focal, double cx, double cy, double aspect,
                                             double skew) {
  K_ = Eigen::Matrix3d{{focal, skew, cx}, {0, focal * aspect, cy}, {0, 0, 1}};
  // Both matrices are set here together, because `PixelsToRays` reads the stored inverse while the
  // other conversions read K.
  Kinv_ = K_.inverse();
}

std::vector<double> Pinhole_Intrinsic::GetParams() const {
  const double focal = K_(0, 0);
  // K stores focal * aspect, so 1020 over a focal length of 1000 gives back 1.02. A focal length
  // of 0 has lost the aspect, and 1 stands in for 0/0.
  const double aspect = focal == 0 ? 1.0 : K_(1, 1) / focal;
  return {focal, K_(0, 2), K_(1, 2), aspect, K_(0, 1)};
}

bool Pinhole_Intrinsic::SetParams(const std::vector<double>& params) {
  if (params.size() != kParamCount) return false;
  SetCalibrationMatrix(params[0], params[1], params[2], params[3], params[4]);
  return true;
}

std::vector<int> Pinhole_Intrinsic::GetConstantParamIndices(int refineMask) const {
  // The indices follow the order of `GetParams`. A mask of 3, focal length and principal point,
  // leaves {3, 4} constant.
  return IndicesOutsideMask(
      refineMask,
      {{kRefineFocalLength, {0}}, {kRefinePrincipalPoint, {1, 2}}, {kRefineAspectAndSkew, {3, 4}}});
}

std::vector<int> Pinhole_Intrinsic::IndicesOutsideMask(int refineMask,
                                                       std::initializer_list<ParamGroup> groups) {
  std::vector<int> constant;
  for (const auto& [group, indices] : groups) {
    if ((refineMask & group) == 0) constant.insert(constant.end(), indices.begin(), indices.end());
  }
  return constant;
}

Eigen::Vector2d Pinhole_Intrinsic::Project(const Eigen::Vector3d& pointInCamera,
                                           bool skipDistortion) const {
  const Eigen::Vector2d normalized = pointInCamera.head<2>() / pointInCamera.z();
  return skipDistortion ? NormalizedToPixel(normalized) : NormalizedToPhoto(normalized);
}

Eigen::Vector2d Pinhole_Intrinsic::NormalizedToPixel(const Eigen::Vector2d& normalized) const {
  return {K_(0, 0) * normalized.x() + K_(0, 1) * normalized.y() + K_(0, 2),
          K_(1, 1) * normalized.y() + K_(1, 2)};
}

Eigen::Vector2d Pinhole_Intrinsic::PixelToNormalized(const Eigen::Vector2d& pixel) const {
  // y comes first, because the skew adds a multiple of it to the pixel's x.
  const double y = (pixel.y() - K_(1, 2)) / K_(1, 1);
  return {(pixel.x() - K_(0, 1) * y - K_(0, 2)) / K_(0, 0), y};
}

Eigen::Matrix3Xd Pinhole_Intrinsic::PixelsToRays(const Eigen::Matrix2Xd& pixels) const {
  // This is Kinv * (u, v, 1) without building the row of ones: the third column is added to each
  // product. The last row of Kinv is (0, 0, 1), which gives the rays their Z of 1.
  return Kinv_.leftCols<2>().lazyProduct(pixels).colwise() + Kinv_.col(2);
}

Eigen::Vector2d Pinhole_Intrinsic::PixelToImagePlane(const Eigen::Vector2d& pixel) const {
  return PixelToNormalized(pixel);
}

Eigen::Vector2d Pinhole_Intrinsic::NormalizedToPhoto(const Eigen::Vector2d& normalized) const {
  return NormalizedToPixel(Distort(normalized));
}

Eigen::Vector2d Pinhole_Intrinsic::PhotoToNormalized(const Eigen::Vector2d& pixel) const {
  return Undistort(PixelToNormalized(pixel));
}

Eigen::Vector2d Pinhole_Intrinsic::DistortPixel(const Eigen::Vector2d& undistortedPixel) const {
  // The way through K and back could round a pixel on the edge out of the image.
  if (!HasDistortion()) return undistortedPixel;
  return NormalizedToPhoto(PixelToNormalized(undistortedPixel));
}

Eigen::Vector2d Pinhole_Intrinsic::UndistortPixel(const Eigen::Vector2d& distortedPixel) const {
  if (!HasDistortion()) return distortedPixel;
  return NormalizedToPixel(PhotoToNormalized(distortedPixel));
}

bool Pinhole_Intrinsic::IsUndistortedPixelInside(int x, int y) const {
  const Eigen::Vector2d pixel = DistortPixel(Eigen::Vector2d(x, y));
  // In a photo 4000 wide, x = 3999 is inside and 3999.2 is not. A NaN fails the comparisons and so
  // counts as outside.
  return pixel.x() >= 0 && pixel.x() <= width_ - 1 && pixel.y() >= 0 && pixel.y() <= height_ - 1;
}

bool Pinhole_Intrinsic::IsBorderInside(unsigned inset) const {
  const auto isInside = [this](unsigned x, unsigned y) {
    return IsUndistortedPixelInside(static_cast<int>(x), static_cast<int>(y));
  };
  const unsigned right = width_ - inset - 1;
  const unsigned bottom = height_ - inset - 1;
  for (unsigned x = inset; x < width_ - inset; ++x) {
    if (!isInside(x, inset) || !isInside(x, bottom)) return false;
  }
  // The first loop has covered the corners. For 10x8 pixels and an inset of 1 it takes x from 1 to
  // 8 in rows 1 and 6, which leaves y from 2 to 5 in columns 1 and 8.
  for (unsigned y = inset + 1; y < bottom; ++y) {
    if (!isInside(inset, y) || !isInside(right, y)) return false;
  }
  return true;
}

bool Pinhole_Intrinsic::IsSampledBorderInside(unsigned inset) const {
  // Doubling in 64 bits cannot overflow. Past this check `right` and `bottom` are not less than
  // `inset`, as the clamping and the counts below require.
  if (2 * std::uint64_t{inset} >= width_ || 2 * std::uint64_t{inset} >= height_) return false;
  const unsigned right = width_ - inset - 1;
  const unsigned bottom = height_ - inset - 1;
  // A lens pulls or pushes an edge furthest at its corners, or across from the principal point.
  const auto nearestTo = [](double centre, unsigned first, unsigned last) {
    // The clamp serves a principal point outside the ring. A NaN would pass through it, and
    // converting that to unsigned is undefined, hence the test for a finite centre.
    return std::isfinite(centre)
               ? static_cast<unsigned>(std::clamp<double>(std::round(centre), first, last))
               : first;
  };
  const auto alongEdge = [](unsigned first, unsigned last, unsigned across, const auto& isInside) {
    const std::uint64_t count = std::uint64_t{last} - first + 1;
    if (count <= kMostPixelsPerEdge) {
      for (unsigned i = first; i <= last; ++i) {
        if (!isInside(i)) return false;
      }
      return true;
    }
    for (std::uint64_t k = 0; k < kMostPixelsPerEdge; ++k) {
      // Dividing by one less than the number of samples makes the last one land on `last`: of 4096
      // pixels, k = 1 takes offset 2 and k = 2047 takes offset 4095.
      if (!isInside(first + static_cast<unsigned>((count - 1) * k / (kMostPixelsPerEdge - 1)))) {
        return false;
      }
    }
    return isInside(across);
  };
  const auto isInside = [this](unsigned x, unsigned y) {
    return IsUndistortedPixelInside(static_cast<int>(x), static_cast<int>(y));
  };
  return alongEdge(inset, right, nearestTo(K_(0, 2), inset, right),
                   [&](unsigned x) { return isInside(x, inset) && isInside(x, bottom); }) &&
         alongEdge(inset, bottom, nearestTo(K_(1, 2), inset, bottom),
                   [&](unsigned y) { return isInside(inset, y) && isInside(right, y); });
}

ImageRect Pinhole_Intrinsic::GetValidRegion() const {
  // The rings nest: once one maps into the photo, so do all within it. So a bisection finds the
  // first, and judging each by a bounded number of its pixels makes the cost the same for any
  // picture size. No ring qualifies: the inset is half the width.
  unsigned inset = 0;
  if (height_ >= 2) {
    unsigned beyond = width_ / 2;
    // `inset` is one past the last ring that failed, and `beyond` is the last that passed, or half
    // the width before one has. In a 100x80 picture whose first good ring is 7, the search tries
    // 25, 12, 6, 9, 8 and 7.
    while (inset < beyond) {
      const unsigned middle = inset + (beyond - inset) / 2;
      if (IsSampledBorderInside(middle)) {
        beyond = middle;
      } else {
        inset = middle + 1;
      }
    }
  }
  const auto corner = static_cast<std::int32_t>(inset);
  // An inset of 7 in 100x80 pixels leaves 86x66. `valid` is set whatever the search found, so only
  // the size tells that no ring passed.
  return {corner, corner, static_cast<std::int32_t>(width_ - 2 * inset),
          static_cast<std::int32_t>(height_ - 2 * inset), true};
}

bool Pinhole_Intrinsic::IsBlindBetween(double minRadius, double /*maxRadius*/) const {
  // Without a lens the distance in the image plane is the normalised radius itself, so once the
  // smallest radius is beyond the corners, the larger ones are too.
  return IsBeyondCorners(minRadius);
}

bool Pinhole_Intrinsic::IsBeyondCorners(double radius) const {
  constexpr double kRoundingMargin = 1.001;
  // A disc around the axis that holds all four corners holds the whole photo, since both shapes
  // are convex. The corners are taken at the full width and height, a pixel further than the last
  // pixel's position.
  for (const unsigned x : {0U, width_}) {
    for (const unsigned y : {0U, height_}) {
      const double cornerRadius = PixelToImagePlane(Eigen::Vector2d(x, y)).norm();
      // The negated comparison turns a NaN on either side into false, the answer that promises
      // nothing. With a corner at 0.8 the radius must exceed 0.8008.
      if (!(radius > cornerRadius * kRoundingMargin)) return false;
    }
  }
  return true;
}

}  // namespace quiltmere::core
