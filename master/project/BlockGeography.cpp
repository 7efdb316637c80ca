/*
 * Finds the origin of a block's local ENU system and the range of resolutions of its photos and
 * point clouds. GetENUOrigin asks the sources in order of rank: the clouds, the origin already
 * held, the posed photos, and last the control points. What it finds stays in enuOrigin_, which
 * later calls reuse and the block document stores. GetResolutionRange gathers one Resolutions for
 * each kind of source and merges the two.
 */
#include <algorithm>
#include <unordered_set>

#include "foundation/Statistics.h"
#include "foundation/text/Log.h"
#include "master/photo/EcefTransformations.h"
#include "master/photo/PhotoGroups.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/BlockOrigin.h"
#include "master/project/CalibratedGroups.h"
#include "master/project/ControlPointSystem.h"
#include "master/project/ControlPoints.h"

namespace quiltmere::master {
namespace {

constexpr std::string_view kEnuPrefix = "ENU:";

// The first cloud that names a system decides. If that system lacks the prefix, the answer is
// none, even when a later cloud has an ENU origin.
boost::optional<Eigen::Vector2d> originOfClouds(const PointClouds& clouds) {
  for (const auto& cloud : clouds.GetPointClouds()) {
    const std::string& definition = cloud->GetSRS();
    if (definition.empty()) continue;
    if (!startsWith(definition, kEnuPrefix)) break;
    return parseOrigin(definition.substr(kEnuPrefix.size()));
  }
  return boost::none;
}

/// The centres of the posed views that a calibration of the block would have, in their order. It
/// is not made, since it would copy the tie points.
std::vector<Eigen::Vector3d> centresOfPosedViews(const PhotoGroups& groups) {
  std::vector<Eigen::Vector3d> centres;
  std::unordered_set<int> viewIds;
  for (const auto& group : groups.GetGroups()) {
    // These are the group tests of AddViewsToCalibration, message included; a change there is
    // needed here too, or the origin would rest on other views than the calibration has.
    const GroupInCalibration use = groupInCalibration(*group, FocalLengthRule::GuessWhenMissing);
    if (use == GroupInCalibration::Refused) {
      fail("only perspective cameras can be calibrated, photo group:", group->GetName());
      return {};
    }
    if (use == GroupInCalibration::Skipped) continue;
    for (const auto& photo : group->GetPhotos()) {
      // A calibration keeps the first of the views that share an id.
      if (photo->GetID() < 0 || !viewIds.insert(photo->GetID()).second) continue;
      // The id is taken even if the photo turns out to have no pose. If two photos share id 7 and
      // the first has no rotation, neither gives a centre.
      const Eigen::Matrix3d rotation = photo->GetPose().rotation.value_or(Eigen::Matrix3d::Zero());
      const Eigen::Vector3d centre = photo->GetPose().center.value_or(Eigen::Vector3d::Zero());
      if (rotation == Eigen::Matrix3d::Zero() || rotation.hasNaN() || centre.hasNaN()) continue;
      centres.push_back(centre);
    }
  }
  return centres;
}

// Only full points with a position count. One whose system or transformation is not found enters
// with its coordinates unchanged.
boost::optional<Eigen::Vector2d> originOfControlPoints(const AeroTriangulation& block) {
  std::vector<Eigen::Vector3d> positionsInEcef;
  for (const auto& point : block.GetControlPointList()) {
    const auto& position = point->GetPosition();
    if (point->GetCategory() != ControlPoint::Category::Full || !position) continue;
    const auto* system = systemOf(*point);
    const auto* toEcef = system ? transformationToEcef(system->GetKey()) : nullptr;
    positionsInEcef.push_back(toEcef ? toEcef->Transform(*position) : *position);
  }
  return originBelow(positionsInEcef);
}

/// The resolutions of one kind of source.
struct Resolutions {
  // A photo passes its single resolution three times, a cloud its minimum, median and maximum.
  // Both ends share one vector, as a single minmax search finds the two limits.
  void Add(double finest, double typical, double coarsest) {
    extremes.insert(extremes.end(), {finest, coarsest});
    typicals.push_back(typical);
  }

  std::vector<double> extremes;
  std::vector<double> typicals;
};

Resolutions resolutionsOf(const PhotoGroups& groups) {
  Resolutions resolutions;
  for (const auto& group : groups.GetGroups()) {
    if (!group->HasValidFocalLength()) continue;
    for (const auto& photo : group->GetPhotos()) {
      if (const auto size = photo->GetResolution()) resolutions.Add(*size, *size, *size);
    }
  }
  return resolutions;
}

Resolutions resolutionsOf(const PointClouds* clouds) {
  Resolutions resolutions;
  if (!clouds) return resolutions;
  for (const auto& cloud : clouds->GetPointClouds()) {
    resolutions.Add(cloud->GetMinResolution(), cloud->GetMedianResolution(),
                    cloud->GetMaxResolution());
  }
  return resolutions;
}

}  // namespace

bool AeroTriangulation::GetENUOrigin(Eigen::Vector2d& origin) {
  // Asked on each call, so an origin from the clouds replaces one that was found or read earlier.
  if (const PointClouds* clouds = GetPointClouds()) {
    if (const auto ofClouds = originOfClouds(*clouds)) enuOrigin_ = ofClouds;
  }
  // A block whose content or result cannot be read has no calibration, and so no views.
  if (!enuOrigin_ && RequireContent() && LoadResultCalibration()) {
    enuOrigin_ = originBelow(centresOfPosedViews(*photoGroups_));
  }
  if (!enuOrigin_) enuOrigin_ = originOfControlPoints(*this);
  // When no source gives an origin, the caller's value is left untouched and the result is false.
  if (enuOrigin_) origin = *enuOrigin_;
  return enuOrigin_.has_value();
}

// Photos of 0.02, 0.03 and 0.10 with one cloud of 0.01, 0.05 and 0.20 give minimum 0.01, maximum
// 0.20 and median (0.03 + 0.05) / 2 = 0.04. With no resolutions at all, the three stay none.
void AeroTriangulation::GetResolutionRange(boost::optional<double>& minimum,
                                           boost::optional<double>& median,
                                           boost::optional<double>& maximum) const {
  minimum = median = maximum = boost::none;
  Resolutions sources[] = {resolutionsOf(*GetPhotoGroups()), resolutionsOf(GetPointClouds())};
  for (auto& [extremes, typicals] : sources) {
    if (typicals.empty()) continue;
    const auto [finest, coarsest] = std::minmax_element(extremes.begin(), extremes.end());
    minimum = std::min(*finest, minimum.value_or(*finest));
    maximum = std::max(*coarsest, maximum.value_or(*coarsest));
    // Photos and clouds weigh the same, however many there are of each.
    const double typical = quiltmere::median(typicals.begin(), typicals.end());
    // This weighs the sources equally only because there are two; a third would count for half by
    // itself.
    median = median ? (*median + typical) / 2 : typical;
  }
}

}  // namespace quiltmere::master
