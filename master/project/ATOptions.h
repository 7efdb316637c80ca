/*
 * Holds the choices that steer the processing of one block, as plain values with a getter and a
 * setter each. `Create` supplies the first object: it takes the defaults declared on the members,
 * then picks the position mode from the block. Setters only store and do not notify the block,
 * which finds a change by comparing the document it would write with the one last read or written.
 * The tree functions reach the private members as friends, and the `TreeForm` specialisation ties
 * them to the type.
 */
#pragma once

#include <string>
#include <vector>

#include <boost/optional.hpp>
#include <quiltmereSDK/ATOptionTypes.h>
#include <quiltmereSDK/JobPriority.h>

#include "General/Common/Referenced.h"
#include "foundation/text/TreeValues.h"

namespace quiltmere {
namespace master {

// A forward declaration is enough, since the block is only passed by pointer here.
class AeroTriangulation;

/// The processing choices of one AT block. Setters take any value.
class ATOptions : public Referenced {
 public:
  using AdjustKeepStatus = quiltmereSDK::AdjustKeepStatus;
  using DenseLevel = quiltmereSDK::DenseLevel;
  using JobPriority = quiltmereSDK::JobPriority;
  using OriginDataType = quiltmereSDK::OriginDataType;
  using PairSelectionsMode = quiltmereSDK::PairSelectionsMode;
  using PairsPerTaskMode = quiltmereSDK::PairsPerTaskMode;
  using PositionMode = quiltmereSDK::PositionMode;

  /// The defaults for a block, which may be null. The options keep no pointer to it.
  static ATOptions* Create(const AeroTriangulation* block);
  /// The best way of positioning that the block's control points and photos allow.
  static PositionMode DefaultPositionMode(const AeroTriangulation* block);
  /// A copy for any block, in which the origin data type and the pair selection are the defaults.
  ATOptions* Clone() const;

  /// Whether the adjustment keeps every lens and pose parameter.
  bool AllCameraParametersKept() const;

  OriginDataType GetOriginDataType() const { return originDataType_; }
  void SetOriginDataType(OriginDataType value) { originDataType_ = value; }
  DenseLevel GetDenseLevel() const { return denseLevel_; }
  void SetDenseLevel(DenseLevel value) { denseLevel_ = value; }
  // Chosen from the block at creation, and not revised when its control points or photos change
  // later.
  PositionMode GetPositionMode() const { return positionMode_; }
  void SetPositionMode(PositionMode value) { positionMode_ = value; }

  /// `Adjust` evens out the colours of the photos.
  AdjustKeepStatus GetColorCoherence() const { return colorCoherence_; }
  void SetColorCoherence(AdjustKeepStatus value) { colorCoherence_ = value; }
  // The eight statuses from here to the camera centre are those that `AllCameraParametersKept`
  // tests.
  AdjustKeepStatus GetAdjustFocalLen() const { return adjustFocalLen_; }
  void SetAdjustFocalLen(AdjustKeepStatus value) { adjustFocalLen_ = value; }
  AdjustKeepStatus GetAdjustPrincipalPoint() const { return adjustPrincipalPoint_; }
  void SetAdjustPrincipalPoint(AdjustKeepStatus value) { adjustPrincipalPoint_ = value; }
  AdjustKeepStatus GetAdjustRadial() const { return adjustRadial_; }
  void SetAdjustRadial(AdjustKeepStatus value) { adjustRadial_ = value; }
  AdjustKeepStatus GetAdjustTangential() const { return adjustTangential_; }
  void SetAdjustTangential(AdjustKeepStatus value) { adjustTangential_ = value; }
  AdjustKeepStatus GetAdjustAspect() const { return adjustAspect_; }
  void SetAdjustAspect(AdjustKeepStatus value) { adjustAspect_ = value; }
  AdjustKeepStatus GetAdjustSkew() const { return adjustSkew_; }
  void SetAdjustSkew(AdjustKeepStatus value) { adjustSkew_ = value; }
  AdjustKeepStatus GetAdjustRotation() const { return adjustRotation_; }
  void SetAdjustRotation(AdjustKeepStatus value) { adjustRotation_ = value; }
  AdjustKeepStatus GetAdjustCenter() const { return adjustCenter_; }
  void SetAdjustCenter(AdjustKeepStatus value) { adjustCenter_ = value; }
  // Not part of `AllCameraParametersKept`, so tie points may be adjusted while that gives true.
  AdjustKeepStatus GetAdjustTiePoints() const { return adjustTiePoints_; }
  void SetAdjustTiePoints(AdjustKeepStatus value) { adjustTiePoints_ = value; }

  PairsPerTaskMode GetPairsPerTaskMode() const { return pairsPerTaskMode_; }
  void SetPairsPerTaskMode(PairsPerTaskMode value) { pairsPerTaskMode_ = value; }
  PairSelectionsMode GetPairSelectionsMode() const { return pairSelectionsMode_; }
  void SetPairSelectionsMode(PairSelectionsMode value) { pairSelectionsMode_ = value; }
  /// How many times smaller the photos are made before key points are sought.
  int GetSamplingFactor() const { return samplingFactor_; }
  void SetSamplingFactor(int value) { samplingFactor_ = value; }
  JobPriority GetJobPriority() const { return jobPriority_; }
  void SetJobPriority(JobPriority value) { jobPriority_ = value; }

  bool GetUsedMotionPriorcheck() const { return usedMotionPriorcheck_; }
  void SetUsedMotionPriorcheck(bool value) { usedMotionPriorcheck_ = value; }
  bool GetUseLogDetect() const { return useLogDetect_; }
  void SetUseLogDetect(bool value) { useLogDetect_ = value; }
  bool GetCompress() const { return compress_; }
  void SetCompress(bool value) { compress_ = value; }
  bool GetStructuresFilter() const { return structuresFilter_; }
  void SetStructuresFilter(bool value) { structuresFilter_ = value; }
  /// Chooses between the two feature describers.
  bool GetTextureIntensity() const { return textureIntensity_; }
  void SetTextureIntensity(bool value) { textureIntensity_ = value; }

  const std::wstring& GetOriginDataFromDes() const { return originDataFromDes_; }
  void SetOriginDataFromDes(const std::wstring& value) { originDataFromDes_ = value; }
  /// The groups that take part.
  const std::vector<int>& GetPhotoGroupIds() const { return photoGroupIds_; }
  // Replaces the whole list; order and duplicates stay as given.
  void SetPhotoGroupIds(const std::vector<int>& value) { photoGroupIds_ = value; }
  // An empty optional means that no distance was given, which is not the same as zero. The minimum
  // and the maximum are stored independently of each other.
  const boost::optional<double>& GetMinViewingDistance() const { return minViewingDistance_; }
  void SetMinViewingDistance(const boost::optional<double>& value) { minViewingDistance_ = value; }
  const boost::optional<double>& GetMaxViewingDistance() const { return maxViewingDistance_; }
  void SetMaxViewingDistance(const boost::optional<double>& value) { maxViewingDistance_ = value; }

 private:
  // Both need friendship because `ListFields` and the members it hands on are private.
  friend bool readATOptions(const Tree& node, ATOptions& options);
  friend void writeATOptions(Tree& node, const ATOptions& options);

  // Private, so that code outside gets its first object from `Create`, which also sets the
  // position mode.
  ATOptions() = default;

  // Defined in the source file, so it can be used only there. `Self` is `ATOptions` for reading
  // and `const ATOptions` for writing, which lets one list serve both.
  template <class Fields, class Self>
  static void ListFields(Fields& fields, Self& options);

  // The resets in `readATOptions` repeat four of these initial values: the origin data type, the
  // dense level, the position mode and the sampling factor. A change to one of them belongs in
  // both places.
  OriginDataType originDataType_ = OriginDataType::Default;
  DenseLevel denseLevel_ = DenseLevel::Normal;
  // `Create` overwrites this at once with the mode that suits the block.
  PositionMode positionMode_ = PositionMode::Arbitrary;
  AdjustKeepStatus colorCoherence_ = AdjustKeepStatus::Adjust;
  AdjustKeepStatus adjustFocalLen_ = AdjustKeepStatus::Adjust;
  AdjustKeepStatus adjustPrincipalPoint_ = AdjustKeepStatus::Adjust;
  AdjustKeepStatus adjustRadial_ = AdjustKeepStatus::Adjust;
  AdjustKeepStatus adjustTangential_ = AdjustKeepStatus::Adjust;
  // Aspect and skew start as kept, unlike the other lens parameters.
  AdjustKeepStatus adjustAspect_ = AdjustKeepStatus::Keep;
  AdjustKeepStatus adjustSkew_ = AdjustKeepStatus::Keep;
  // `Compute` is neither `Keep` nor `Adjust`, so a fresh object does not count as keeping its
  // camera parameters.
  AdjustKeepStatus adjustRotation_ = AdjustKeepStatus::Compute;
  AdjustKeepStatus adjustCenter_ = AdjustKeepStatus::Compute;
  AdjustKeepStatus adjustTiePoints_ = AdjustKeepStatus::Compute;
  PairsPerTaskMode pairsPerTaskMode_ = PairsPerTaskMode::Limited;
  PairSelectionsMode pairSelectionsMode_ = PairSelectionsMode::Default;
  // A factor of 1 leaves the photos at full size.
  int samplingFactor_ = 1;
  JobPriority jobPriority_ = JobPriority::Low;
  bool usedMotionPriorcheck_ = false;
  bool useLogDetect_ = true;
  bool compress_ = false;
  bool structuresFilter_ = false;
  bool textureIntensity_ = true;
  std::wstring originDataFromDes_;
  std::vector<int> photoGroupIds_;
  boost::optional<double> minViewingDistance_;
  boost::optional<double> maxViewingDistance_;
};

/// Always true.
bool readATOptions(const Tree& node, ATOptions& options);
// Has to give the same tree for the same options, or an unchanged block would look changed and be
// rewritten.
void writeATOptions(Tree& node, const ATOptions& options);

}  // namespace master

// Stands outside `master` because a specialisation must be declared in a namespace that encloses
// the primary template.
template <>
struct TreeForm<master::ATOptions> : TreeFormOf<master::readATOptions, master::writeATOptions> {};

}  // namespace quiltmere
