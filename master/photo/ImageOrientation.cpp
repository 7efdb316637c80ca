#include "master/photo/ImageOrientation.h"

#include "foundation/text/Log.h"

namespace quiltmere::master {
namespace {

struct Axes {
  ImageOrientation orientation;
  std::string_view name;
  double m00, m01, m10, m11;
};

constexpr Axes kAxes[] = {
    {ImageOrientation::XRightYDown, "XRightYDown", 1, 0, 0, 1},
    {ImageOrientation::XRightYUp, "XRightYUp", 1, 0, 0, -1},
    {ImageOrientation::XLeftYDown, "XLeftYDown", -1, 0, 0, 1},
    {ImageOrientation::XLeftYUp, "XLeftYUp", -1, 0, 0, -1},
    {ImageOrientation::XUpYLeft, "XUpYLeft", 0, -1, -1, 0},
    {ImageOrientation::XUpYRight, "XUpYRight", 0, -1, 1, 0},
    {ImageOrientation::XDownYRight, "XDownYRight", 0, 1, 1, 0},
    {ImageOrientation::XDownYLeft, "XDownYLeft", 0, 1, -1, 0},
};

}  // namespace

ImageOrientation imageOrientationFromString(std::string_view name) {
  for (const Axes& axes : kAxes) {
    if (axes.name == name) return axes.orientation;
  }
  logToClog(LogLevel::Warning, "cameraOrientation not support");
  return ImageOrientation::XRightYDown;
}

Eigen::Matrix3d orientationMatrix(ImageOrientation orientation) {
  for (const Axes& axes : kAxes) {
    if (axes.orientation != orientation) continue;
    // Where the picture is mirrored, Z turns round to keep the axes right-handed.
    const double z = axes.m00 * axes.m11 - axes.m01 * axes.m10;
    return Eigen::Matrix3d{{axes.m00, axes.m01, 0}, {axes.m10, axes.m11, 0}, {0, 0, z}};
  }
  return Eigen::Matrix3d::Identity();
}

}  // namespace quiltmere::master
