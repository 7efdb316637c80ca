/*
 * Keeps the output reference system and the two transformations that link it with the block's
 * local east-north-up frame. SetSpatialReference and ChooseSpatialReference both end in
 * ApplySpatialReference, which calls ConnectFrames before it changes anything else. The getters
 * connect the frames on demand. A block that is not geographic has no transformations and a unit
 * scale of 1.
 */
#include <cmath>

#include "core/geodesy/SRSTransformation.h"
#include "core/geodesy/WGS84Ellipsoid.h"
#include "master/photo/PhotoGroups.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/AeroTriangulation.h"
#include "master/reconstruction/Reconstruction.h"
#include "master/tiling/DivideTiling.h"

namespace quiltmere::master {

using core::SpatialReference;
using core::SRSTransformation;

bool Reconstruction::IsGeographic() const {
  return aeroTriangulation_ && aeroTriangulation_->IsGeographic();
}

const std::string& Reconstruction::GetSpatialReference() const {
  // The result is a reference, so the case without a system needs an empty string that outlives
  // the call.
  static const std::string none;
  return spatialReference_ ? spatialReference_->GetGivenDefinition() : none;
}

bool Reconstruction::SetSpatialReference(const std::string& definition) {
  // Setting the same definition again must not reach ApplySpatialReference, which would throw away
  // the region and the tile size.
  if (spatialReference_ && definition == GetSpatialReference()) return true;
  if (!ApplySpatialReference(definition)) return false;
  MarkModified();
  return true;
}

// Photos take precedence: the UTM zone is taken at the block's origin, and failing to find or
// apply it is an error. Without photos the first point cloud's system is tried, and if it cannot
// be applied the present one simply stays.
bool Reconstruction::ChooseSpatialReference() {
  if (!IsGeographic()) return true;
  if (aeroTriangulation_->GetPhotoGroups()->GetNumPhotos() > 0) {
    Eigen::Vector2d origin;
    return aeroTriangulation_->GetENUOrigin(origin) &&
           ApplySpatialReference(core::getUtmEpsgCode(origin[0], origin[1]));
  }
  const PointClouds* clouds = aeroTriangulation_->GetPointClouds();
  if (clouds && !clouds->GetPointClouds().empty()) {
    ApplySpatialReference(clouds->GetPointClouds().front()->GetSRS());
  }
  return true;
}

bool Reconstruction::ApplySpatialReference(const std::string& definition) {
  const RefPtr<SpatialReference> system = SpatialReference::Create(L"", definition);
  // Everything that can fail comes before the first assignment, so a bad definition leaves the old
  // system, region and tiles intact. The values reset below were measured in the old system.
  if (!system || !ConnectFrames(system.get())) return false;
  spatialReference_ = system;
  roi_ = {};
  smartBox_ = {};
  tiling_.tileSize = 0;
  divideTiling_ = nullptr;
  tilingDirty_ = true;
  return true;
}

// Both directions are built in locals and replace the members together, so a failure keeps the old
// pair. Without a system, a geographic block or an origin, both become null and the result is
// still true.
bool Reconstruction::ConnectFrames(SpatialReference* system) {
  RefPtr<SRSTransformation> outputFromEnu, enuFromOutput;
  if (Eigen::Vector2d origin;
      system && IsGeographic() && aeroTriangulation_->GetENUOrigin(origin)) {
    const RefPtr<SpatialReference> enuReference =
        SpatialReference::Create(L"", core::makeENUDefinition(origin[0], origin[1]));
    outputFromEnu = SRSTransformation::Create(enuReference.get(), system);
    enuFromOutput = SRSTransformation::Create(system, enuReference.get());
    if (!outputFromEnu || !enuFromOutput) return false;
  }
  outputTransformation_ = outputFromEnu;
  inverseOutputTransformation_ = enuFromOutput;
  return true;
}

SRSTransformation* Reconstruction::GetOutputTransformation() {
  if (!outputTransformation_) ConnectFrames(spatialReference_.get());
  return outputTransformation_.get();
}

SRSTransformation* Reconstruction::GetInverseOutputTransformation() {
  // Asks for the forward transformation first, since that call is what connects both.
  return GetOutputTransformation() ? inverseOutputTransformation_.get() : nullptr;
}

double Reconstruction::GetUnitScale() {
  const SRSTransformation* outputFromEnu = GetOutputTransformation();
  if (!IsGeographic() || !outputFromEnu) return 1;
  const Eigen::Vector3d origin = Eigen::Vector3d::Zero();
  // The geometric mean of the two horizontal scales at the local origin: scales of 4 and 1 give 2.
  // A scale that cannot be found counts as 1.
  return std::sqrt(outputFromEnu->GetXScale(origin).value_or(1) *
                   outputFromEnu->GetYScale(origin).value_or(1));
}

}  // namespace quiltmere::master
