#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "General/Common/RefPtr.h"
#include "core/camera/Calibration.h"

namespace quiltmere::test {

/// A drone survey whose truth is known: a grid of nadir photos over gentle hills, near Turin unless
/// it is placed elsewhere. The same settings always give the same survey, in time proportional to
/// its size.
///
/// The grid is centred on the origin of the local east-north-up frame, and the points lie on the
/// terrain below it. Every measurement is the exact projection of its point.
struct SyntheticSurvey {
  enum class Frame { Enu, Ecef };

  /// In metres. The terrain stays within `kRelief` of `kGroundHeight`.
  static constexpr double kGroundHeight = 300;
  static constexpr double kRelief = 5;
  static constexpr double kFlightHeight = 100;
  static constexpr double kPhotoSpacing = 50;
  static constexpr double kStripSpacing = 40;
  /// The one camera has a Brown model, in the group with this id.
  static constexpr std::int32_t kGroupId = 0;

  /// The origin of the local frame, in degrees, on the ellipsoid.
  double latitude = 45;
  double longitude = 7;
  /// Strips run east, and follow each other northwards. At least 2 of each.
  int photosPerStrip = 6;
  int strips = 4;
  /// Each has a colour and is measured in 2 to 4 of the photos around it.
  std::size_t trackCount = 2000;
  /// Each is measured in 4 photos and has a control track. Every fifth is a check point.
  std::size_t controlPointCount = 5;
  /// Of poses, tracks and control points. Only an ECEF survey is `geographic`.
  Frame frame = Frame::Enu;
  /// The focal length is two thirds of the width, so a photo covers 150 by 100 m at any size.
  /// Choose a small one, a multiple of 3, when the image files must exist.
  unsigned imageWidth = 6000;
  bool distorted = true;

  /// The views have the ids 0, 1, ... strip by strip, paths like "photos/IMG_00007.jpg" and no
  /// depths yet. Photos that are neighbours in the grid form the view pairs.
  RefPtr<core::Calibration> Build() const;

  /// The definition of the reference system that `frame` stands for.
  std::string SrsDefinition() const;

  /// From local east-north-up coordinates to `frame`.
  core::Pose FrameFromEnu() const;

  /// The local up coordinate of the terrain.
  static double TerrainHeight(double east, double north);
};

}  // namespace quiltmere::test
