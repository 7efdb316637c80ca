/*
 * Describes the block's aerotriangulation as a task tree for an engine. BuildTaskProperty first
 * settles the feature settings, either from the installation's configuration or from the block's
 * options, and then fills one section each for features, matching and structure from motion.
 * Settling comes first because it can change the density in the options, which the section writers
 * read afterwards.
 */
#include <limits>

#include "foundation/text/TreeFields.h"
#include "master/ProductVersion.h"
#include "master/project/ATConfig.h"
#include "master/project/ATOptions.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"

namespace quiltmere::master {
namespace {

using DenseLevel = ATOptions::DenseLevel;
using PositionMode = ATOptions::PositionMode;
using Adjustment = ATOptions::AdjustKeepStatus;

// The numbers by which engines know their feature describers, and the matcher that suits each.
constexpr int kPlainDescriber = 1;
constexpr int kPlainMatchType = 4;
constexpr int kIntensityDescriber = 32;
constexpr int kOtherMatchType = 5;

// Besides being the default for normal density, this is the limit above which an installation's
// key point number counts as high.
constexpr int kNormalKeyPoints = 10000;
constexpr int kHighKeyPoints = 20000;
constexpr int kNormalNeighbours = 5;
constexpr int kHighNeighbours = 10;
constexpr int kLimitedPairsPerTask = 8192;

std::string positioningModeName(PositionMode mode) {
  switch (mode) {
    case PositionMode::Arbitrary:
      return "Arbitrary";
    case PositionMode::RigidFromGPS:
      return "RigidFromGPS";
    case PositionMode::AdjustFromGPS:
      return "AdjustFromGPS";
    case PositionMode::AdjustFromControlPoint:
      return "AdjustFromControlPoint";
    case PositionMode::RigidFromControlPoint:
      return "RigidFromControlPoint";
    // Covers Vertical itself and any value not listed above.
    default:
      return "Vertical";
  }
}

std::string adjustKeepStatusName(Adjustment status) {
  if (status == Adjustment::Adjust) return "ADJUST";
  // Anything other than Adjust or Keep is written as COMPUTE.
  return status == Adjustment::Keep ? "KEEP" : "COMPUTE";
}

bool isDense(const ATOptions& options) { return options.GetDenseLevel() == DenseLevel::High; }

/// Any other level leaves the density to the engine.
bool hasKnownDensity(const ATOptions& options) {
  return isDense(options) || options.GetDenseLevel() == DenseLevel::Normal;
}

/// The feature settings in force. Those of the installation also set the options' density.
ATConfig settleFeatures(ATOptions& options, const ATConfig& config) {
  // The installation's number is passed on unchanged and only sorted into a level: 10000 gives
  // Normal, while 15000 gives High and is still written as 15000. The level is stored in the
  // block's own options, so it outlasts this task.
  if (config.used) {
    options.SetDenseLevel(config.keyPointNum > kNormalKeyPoints ? DenseLevel::High
                                                                : DenseLevel::Normal);
    return config;
  }
  // Fields not set below, such as dimenThreshold, keep the defaults of ATConfig.
  ATConfig features;
  features.featureDescriber = options.GetTextureIntensity() ? kIntensityDescriber : kPlainDescriber;
  features.keyPointNum = isDense(options) ? kHighKeyPoints : kNormalKeyPoints;
  return features;
}

void writeFeatureOption(FieldWriter fields, const ATOptions& options, const ATConfig& features) {
  fields("FeatureDescriber", features.featureDescriber);
  // For an unknown density all three fields are left out. The 10000 key points that settleFeatures
  // chose then do not reach the task.
  if (hasKnownDensity(options)) {
    fields("KeyPointNum", features.keyPointNum);
    fields("DimenThreshold", features.dimenThreshold);
    fields("KeyPointDense", std::string(isDense(options) ? "High" : "Normal"));
  }
  fields("Downsampling", options.GetSamplingFactor());
  fields("Compress", options.GetCompress() ? 1 : 0);
}

void writeMatchTaskOption(FieldWriter fields, const ATOptions& options) {
  const bool unlimited = options.GetPairsPerTaskMode() == ATOptions::PairsPerTaskMode::Unlimited;
  // There is no separate mark for unlimited; the largest int stands for it.
  fields("PairsPerTask", unlimited ? std::numeric_limits<int>::max() : kLimitedPairsPerTask);
  fields("PairSelectionsMode", options.GetPairSelectionsMode());
  fields("MinViewDistance", options.GetMinViewingDistance());
  fields("MaxViewDistance", options.GetMaxViewingDistance());
  // Neighbours are given only for photos taken in sequence, 10 at high density and 5 at normal. In
  // other cases the field is absent.
  if (options.GetOriginDataType() == ATOptions::OriginDataType::Sequence &&
      hasKnownDensity(options)) {
    fields("NeighborNum", isDense(options) ? kHighNeighbours : kNormalNeighbours);
  }
}

void writeSfMOption(FieldWriter fields, const ATOptions& options) {
  fields("UsedMotionPrior", options.GetUsedMotionPriorcheck());
  fields("PositioningMode", positioningModeName(options.GetPositionMode()));
  fields("StructuresFilter", options.GetStructuresFilter());
  // A plain yes or no, unlike the adjustments below: Keep and Compute both come out as false.
  fields("EqualizeColor", options.GetColorCoherence() == Adjustment::Adjust);
  fields("AdjustFocalLen", adjustKeepStatusName(options.GetAdjustFocalLen()));
  fields("AdjustPrincipalPoint", adjustKeepStatusName(options.GetAdjustPrincipalPoint()));
  fields("AdjustRadial", adjustKeepStatusName(options.GetAdjustRadial()));
  fields("AdjustTangential", adjustKeepStatusName(options.GetAdjustTangential()));
  fields("AdjustAspect", adjustKeepStatusName(options.GetAdjustAspect()));
  fields("AdjustSkew", adjustKeepStatusName(options.GetAdjustSkew()));
  fields("AdjustRotation", adjustKeepStatusName(options.GetAdjustRotation()));
  fields("AdjustCenter", adjustKeepStatusName(options.GetAdjustCenter()));
  fields("AdjustTiePoint", adjustKeepStatusName(options.GetAdjustTiePoints()));
  fields("OriginDataType", options.GetOriginDataType());
  // The same key is used for each photo group, so a reader has to expect several of them, or none
  // when no group is listed.
  for (const int id : options.GetPhotoGroupIds()) fields("PhotoGroupId", id);
}

}  // namespace

// Returns false before anything is added to the tree when the block's content cannot be read or it
// has no options. The tree is added to, not cleared.
bool AeroTriangulation::BuildTaskProperty(Tree& tree, const ATConfig& config) {
  if (!RequireContent() || !options_) return false;
  // Must run before the writers below. With a configuration of 20000 key points, for example,
  // options at Normal become High here, and KeyPointDense and NeighborNum follow from that.
  const ATConfig features = settleFeatures(*options_, config);

  Tree& definition = addChild(tree, "TaskDefinition");
  addTreeValue(definition, "JobDefinition.<xmlattr>.Version", "1.0");
  addTreeValue(definition, "Project.ProductVersion", formatProductVersion(currentProductVersion()));
  Tree& task = addChild(definition, "Project.AAT");
  addTreeValue(task, "Name", name_);
  addTreeValue(task, "BlockType", options_->GetOriginDataType());
  // The field is written even for a block without a project, with an empty path.
  addTreeValue(task, "ProjectPath",
               project_ ? toForwardSlashes(project_->GetProjectFilePath()) : Path());
  writeFeatureOption(FieldWriter(addChild(task, "FeatureOption")), *options_, features);
  writeMatchTaskOption(FieldWriter(addChild(task, "MatchTaskOption")), *options_);
  // Chosen from the settled describer, so one set by the installation counts too. Only describer 1
  // gets match type 4; 32 and any other number get 5.
  addTreeValue(task, "MatchOption.MatchType",
               features.featureDescriber == kPlainDescriber ? kPlainMatchType : kOtherMatchType);
  writeSfMOption(FieldWriter(addChild(task, "SfMOption")), *options_);
  return true;
}

}  // namespace quiltmere::master
