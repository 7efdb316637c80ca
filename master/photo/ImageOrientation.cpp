/*
 * Keeps one table of the ways in which the camera axes can lie in the picture, and answers name
 * lookups and rotation requests from it. Names match exactly, including case, and values outside
 * the table fall back to its first entry.
 */
#include "master/photo/ImageOrientation.h"

#include "foundation/text/Log.h"

namespace quiltmere::master {
namespace {

// The four numbers are the upper left block of the rotation: the first row is the camera's X axis
// and the second its Y axis, each as (right, down).
struct Axes {
  ImageOrientation orientation;
  std::string_view name;
  double m00, m01, m10, m11;
};

// `XRightYDown` must stay first, because `axesOf` falls back to that entry.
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

const Axes& axesOf(ImageOrientation orientation) {
  for (const Axes& axes : kAxes) {
    if (axes.orientation == orientation) return axes;
  }
  return kAxes[0];
}

}  // namespace

std::optional<ImageOrientation> findImageOrientation(std::string_view name) {
  for (const Axes& axes : kAxes) {
    if (axes.name == name) return axes.orientation;
  }
  return std::nullopt;
}

ImageOrientation imageOrientationFromString(std::string_view name) {
  if (const auto orientation = findImageOrientation(name)) return *orientation;
  logToClog(LogLevel::Warning, "cameraOrientation not support");
  return ImageOrientation::XRightYDown;
}

std::string_view imageOrientationName(ImageOrientation orientation) {
  return axesOf(orientation).name;
}

Eigen::Matrix3d orientationMatrix(ImageOrientation orientation) {
  const Axes& axes = axesOf(orientation);
  // Where the picture is mirrored, Z turns round to keep the axes right-handed.
  const double z = axes.m00 * axes.m11 - axes.m01 * axes.m10;
  // For `XRightYUp`, z is 1 * -1 - 0 * 0 = -1, so the determinant of the whole matrix is -1 * -1 =
  // 1.
  return Eigen::Matrix3d{{axes.m00, axes.m01, 0}, {axes.m10, axes.m11, 0}, {0, 0, z}};
}

}  // namespace quiltmere::master
