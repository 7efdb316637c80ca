#pragma once

// EXIF orientations run from 1 to 8, and say how the stored pixels lie to the scene.

namespace quiltmere {

constexpr int kUpright = 1;
constexpr int kLastOrientation = 8;

/// Whether the stored rows are the columns of the upright picture.
constexpr bool swapsAxes(int orientation) {
  constexpr int kFirstTransposed = 5;
  return orientation >= kFirstTransposed && orientation <= kLastOrientation;
}

}  // namespace quiltmere
