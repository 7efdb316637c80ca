/*
 * Chooses a new block's options from its control points and photos, copies them between blocks,
 * and carries them to and from a property tree. The position mode is worked out once, in `Create`,
 * by trying the strongest evidence first. Reading and writing both run through `ListFields`, so a
 * key has one spelling for both directions.
 */
#include "master/project/ATOptions.h"

#include <algorithm>

#include "foundation/text/TreeFields.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/ControlPoints.h"

namespace quiltmere::master {
namespace {

// Both minimums are inclusive: four constraining points or three located photos are enough.
constexpr int kMinControlPoints = 4;
constexpr int kMinLocatedPhotos = 3;

// Check points and points with too few measurements do not count, so three full points and ten
// check points are not enough. A null list gives false.
bool hasEnoughControlPoints(const ControlPoints* points) {
  const auto constrains = [](const RefPtr<ControlPoint>& point) {
    return !point->IsCheckPoint() && point->GetMeasurements().size() >= TiePoint::kMinMeasurements;
  };
  return points && std::count_if(points->GetPoints().begin(), points->GetPoints().end(),
                                 constrains) >= kMinControlPoints;
}

bool hasEnoughLocatedPhotos(const PhotoGroups* groups) {
  if (!groups) return false;
  int located = 0;
  groups->ForEachPhoto([&](const Photo& photo) {
    // A photo may lack pose data altogether, so that is tested before its centre.
    if (photo.GetPoseMeta() && photo.GetPoseMeta()->center) ++located;
  });
  return located >= kMinLocatedPhotos;
}

}  // namespace

ATOptions* ATOptions::Create(const AeroTriangulation* block) {
  RefPtr<ATOptions> options = new ATOptions;
  // The block is consulted for this mode alone; the other members keep their declared defaults.
  options->positionMode_ = DefaultPositionMode(block);
  return options.release();
}

// Control points win over photo positions. Four constraining points and 100 located photos give
// `AdjustFromControlPoint`; three points and three photos give `RigidFromGPS`; three points and
// two photos give `Vertical`. Only a null block gives `Arbitrary`.
ATOptions::PositionMode ATOptions::DefaultPositionMode(const AeroTriangulation* block) {
  if (!block) return PositionMode::Arbitrary;
  if (hasEnoughControlPoints(block->GetControlPoints()))
    return PositionMode::AdjustFromControlPoint;
  if (hasEnoughLocatedPhotos(block->GetPhotoGroups())) return PositionMode::RigidFromGPS;
  return PositionMode::Vertical;
}

ATOptions* ATOptions::Clone() const {
  auto* clone = new ATOptions(*this);
  clone->originDataType_ = OriginDataType::Default;
  clone->pairSelectionsMode_ = PairSelectionsMode::Default;
  return clone;
}

// `Compute` does not count as kept, and neither the tie points nor the colours are looked at.
bool ATOptions::AllCameraParametersKept() const {
  const auto statuses = {adjustFocalLen_, adjustPrincipalPoint_, adjustRadial_,   adjustTangential_,
                         adjustAspect_,   adjustSkew_,           adjustRotation_, adjustCenter_};
  return std::all_of(statuses.begin(), statuses.end(),
                     [](AdjustKeepStatus status) { return status == AdjustKeepStatus::Keep; });
}

// The quoted keys are the stored format: a renamed key is no longer found in documents written
// before, and a member without a line here is lost on saving.
template <class Fields, class Self>
void ATOptions::ListFields(Fields& fields, Self& options) {
  fields("DenseLevel", options.denseLevel_);
  fields("UsedMotionPriorcheck", options.usedMotionPriorcheck_);
  fields("PositionMode", options.positionMode_);
  fields("ColorCoherence", options.colorCoherence_);
  fields("AdjustFocalLen", options.adjustFocalLen_);
  fields("AdjustPrincipalPoint", options.adjustPrincipalPoint_);
  fields("AdjustRadial", options.adjustRadial_);
  fields("AdjustTangential", options.adjustTangential_);
  fields("AdjustAspect", options.adjustAspect_);
  fields("AdjustSkew", options.adjustSkew_);
  fields("AdjustRotation", options.adjustRotation_);
  fields("AdjustCenter", options.adjustCenter_);
  fields("Use_log_detect", options.useLogDetect_);
  fields("Compress", options.compress_);
  fields("JobPriority", options.jobPriority_);
  fields("OriginDataFromDes", options.originDataFromDes_);
  fields("MinViewingDistance", options.minViewingDistance_);
  fields("MaxViewingDistance", options.maxViewingDistance_);
  fields("SamplingFactor", options.samplingFactor_);
  fields("AdjustTiePoints", options.adjustTiePoints_);
  fields("PairsPerTaskMode", options.pairsPerTaskMode_);
  fields("PairSelectionsMode", options.pairSelectionsMode_);
  fields("OriginDataType", options.originDataType_);
  fields("Structures_Filter", options.structuresFilter_);
  fields("TextureIntensity", options.textureIntensity_);
  fields.Repeated("PhotoGroupId", options.photoGroupIds_);
}

bool readATOptions(const Tree& node, ATOptions& options) {
  // These four do not keep their value when the document has none.
  options.denseLevel_ = ATOptions::DenseLevel::Normal;
  // Options from `Create` may hold `Vertical` here; a document without the key still yields
  // `Arbitrary`.
  options.positionMode_ = ATOptions::PositionMode::Arbitrary;
  options.originDataType_ = ATOptions::OriginDataType::Default;
  options.samplingFactor_ = 1;

  FieldReader fields(node);
  ATOptions::ListFields(fields, options);
  return true;
}

void writeATOptions(Tree& node, const ATOptions& options) {
  FieldWriter fields(node);
  ATOptions::ListFields(fields, options);
}

}  // namespace quiltmere::master
