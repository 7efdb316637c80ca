#pragma once

#include "foundation/platform/Path.h"

// Copies of photos without lens distortion. They keep the focal length and the principal point.

namespace quiltmere::core {
class IntrinsicBase;
}

namespace quiltmere::master {

class AeroTriangulation;
class Photo;
class PhotoGroup;

/// The file name of the photo, in a folder named after the group's ID.
Path undistortedImagePath(const Path& folder, const PhotoGroup& group, const Photo& photo);

/// Copies every photo of the block. False when one cannot be copied, or would replace another.
bool RemoveImagesDisto(AeroTriangulation& block, const Path& folder);

/// What the lens did not see is black.
bool UndistortImage(const Path& source, const core::IntrinsicBase& camera, const Path& target);

}  // namespace quiltmere::master
