#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/camera/IntrinsicBase.h"

namespace quiltmere::core {

/// A camera without distortion, and the base of those with it.
class Pinhole_Intrinsic : public IntrinsicBase {
 public:
  static constexpr std::size_t kParamCount = 5;

  /// K has the rows (focal, skew, cx), (0, focal * aspect, cy) and (0, 0, 1), in pixels.
  Pinhole_Intrinsic(unsigned width, unsigned height, double focal, double cx, double cy,
                    double aspect, double skew);

  IntrinsicType GetIntrinsicType() const override { return IntrinsicType::Pinhole; }
  IntrinsicBase* Clone() const override { return new Pinhole_Intrinsic(*this); }

  unsigned GetImageWidth() const final { return width_; }
  unsigned GetImageHeight() const final { return height_; }
  unsigned GetWidth() const override { return width_; }
  unsigned GetHeight() const override { return height_; }
  const Eigen::Matrix3d& GetCalibrationMatrix() const final { return K_; }

  std::vector<double> GetParams() const override;
  bool SetParams(const std::vector<double>& params) override;
  std::vector<int> GetConstantParamIndices(int refineMask) const override;

  Eigen::Vector2d Project(const Eigen::Vector3d& pointInCamera,
                          bool skipDistortion = false) const final;
  Eigen::Vector2d NormalizedToPixel(const Eigen::Vector2d& normalized) const final;
  Eigen::Vector2d PixelToNormalized(const Eigen::Vector2d& pixel) const final;
  Eigen::Matrix3Xd PixelsToRays(const Eigen::Matrix2Xd& pixels) const final;

  bool HasDistortion() const override { return false; }
  Eigen::Vector2d Distort(const Eigen::Vector2d& normalized) const override { return normalized; }
  Eigen::Vector2d Undistort(const Eigen::Vector2d& distorted) const override { return distorted; }
  Eigen::Vector2d DistortPixel(const Eigen::Vector2d& undistortedPixel) const override;
  Eigen::Vector2d UndistortPixel(const Eigen::Vector2d& distortedPixel) const final;

  bool IsUndistortedPixelInside(int x, int y) const final;
  bool IsBorderInside(unsigned inset) const final;
  ImageRect GetValidRegion() const final;
  bool IsBlindBetween(double minRadius, double maxRadius) const override;

 protected:
  struct ParamGroup {
    RefineGroup group;
    std::vector<int> indices;
  };
  static std::vector<int> IndicesOutsideMask(int refineMask,
                                             std::initializer_list<ParamGroup> groups);

  /// Where a pixel of the photo lies in the image plane of the lens, which is centred on the axis.
  virtual Eigen::Vector2d PixelToImagePlane(const Eigen::Vector2d& pixel) const;

  /// Between a normalised point and its pixel in the photo.
  virtual Eigen::Vector2d NormalizedToPhoto(const Eigen::Vector2d& normalized) const;
  virtual Eigen::Vector2d PhotoToNormalized(const Eigen::Vector2d& pixel) const;

  /// Whether this distance from the axis, in the image plane, is beyond all corners of the photo.
  bool IsBeyondCorners(double radius) const;

  void SetCalibrationMatrix(double focal, double cx, double cy, double aspect, double skew);

 private:
  /// Beyond this many pixels an edge is judged by as many, spread evenly, and the pixel across
  /// from the principal point.
  static constexpr std::uint64_t kMostPixelsPerEdge = 2048;

  /// As `IsBorderInside`, for at most `kMostPixelsPerEdge` pixels of each edge.
  bool IsSampledBorderInside(unsigned inset) const;

  unsigned width_;
  unsigned height_;
  Eigen::Matrix3d K_;
  Eigen::Matrix3d Kinv_;
};

}  // namespace quiltmere::core
