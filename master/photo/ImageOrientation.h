#pragma once

#include <optional>
#include <string_view>

#include <Eigen/Core>
#include <quiltmereSDK/ImageOrientation.h>

namespace quiltmere::master {

using quiltmereSDK::ImageOrientation;

/// The orientation with exactly this name, as in "XRightYUp".
std::optional<ImageOrientation> findImageOrientation(std::string_view name);

/// A value without a name counts as `XRightYDown`.
std::string_view imageOrientationName(ImageOrientation orientation);

/// As `findImageOrientation`, but any other text gives `XRightYDown` and a warning.
ImageOrientation imageOrientationFromString(std::string_view name);

/// The rotation whose rows are the camera axes of this orientation, in those of `XRightYDown`. A
/// value without a name gives the identity.
Eigen::Matrix3d orientationMatrix(ImageOrientation orientation);

}  // namespace quiltmere::master
