#pragma once

#include <quiltmereSDK/ATOptionTypes.h>
#include <quiltmereSDK/Handle.h>

namespace quiltmere::master {
class ATOptions;
}

namespace quiltmereSDK {

class AeroTriangulation;

/// How an engine is to process a block. The options are saved with the block, and take effect at
/// its next submission. Setters store any value unchecked.
class QUILTMERE_API ATOptions : public HandleOf<quiltmere::master::ATOptions> {
 public:
  /// See quiltmereSDK::AdjustKeepStatus.
  using AdjustKeepStatus = quiltmereSDK::AdjustKeepStatus;
  /// See quiltmereSDK::DenseLevel.
  using DenseLevel = quiltmereSDK::DenseLevel;
  /// See quiltmereSDK::OriginDataType.
  using OriginDataType = quiltmereSDK::OriginDataType;
  /// See quiltmereSDK::PairSelectionsMode.
  using PairSelectionsMode = quiltmereSDK::PairSelectionsMode;
  /// See quiltmereSDK::PairsPerTaskMode.
  using PairsPerTaskMode = quiltmereSDK::PairsPerTaskMode;
  /// See quiltmereSDK::PositionMode.
  using PositionMode = quiltmereSDK::PositionMode;

  /// Default options, which AeroTriangulation::SetAtOptions then gives to the block. Their position
  /// mode is the best that the block's control points and recorded photo positions allow.
  static ATOptions* Create(AeroTriangulation* block);
  /// A copy for `block`, in which the origin data type and the pair selection are back at their
  /// defaults. Null for a null block.
  ATOptions* Clone(AeroTriangulation* block);

  /// What is done with focal lengths: `Adjust` at first.
  AdjustKeepStatus GetAdjustFocalLen();
  /// Sets it.
  void SetAdjustFocalLen(AdjustKeepStatus value);
  /// What is done with principal points: `Adjust` at first.
  AdjustKeepStatus GetAdjustPrincipalPoint();
  /// Sets it.
  void SetAdjustPrincipalPoint(AdjustKeepStatus value);
  /// What is done with radial distortion: `Adjust` at first.
  AdjustKeepStatus GetAdjustRadial();
  /// Sets it.
  void SetAdjustRadial(AdjustKeepStatus value);
  /// What is done with tangential distortion: `Adjust` at first.
  AdjustKeepStatus GetAdjustTangential();
  /// Sets it.
  void SetAdjustTangential(AdjustKeepStatus value);
  /// What is done with aspect ratios: `Keep` at first.
  AdjustKeepStatus GetAdjustAspect();
  /// Sets it.
  void SetAdjustAspect(AdjustKeepStatus value);
  /// What is done with skew: `Keep` at first.
  AdjustKeepStatus GetAdjustSkew();
  /// Sets it.
  void SetAdjustSkew(AdjustKeepStatus value);
  /// What is done with the photos' rotations: `Compute` at first.
  AdjustKeepStatus GetAdjustRotation();
  /// Sets it.
  void SetAdjustRotation(AdjustKeepStatus value);
  /// What is done with the photos' centres: `Compute` at first.
  AdjustKeepStatus GetAdjustCenter();
  /// Sets it.
  void SetAdjustCenter(AdjustKeepStatus value);
  /// What is done with tie points: `Compute` at first.
  AdjustKeepStatus GetAdjustTiePoints();
  /// Sets it.
  void SetAdjustTiePoints(AdjustKeepStatus value);
  /// `Adjust`, as at first, evens out the photos' colours; any other value leaves them.
  AdjustKeepStatus GetColorCoherence() const;
  /// Sets it.
  void SetColorCoherence(AdjustKeepStatus value);

  /// How many key points are sought: `Normal` at first. When "resources/ATConfig.xml" is switched
  /// on, submitting replaces this by the density of that file.
  DenseLevel GetDenseLevel() const;
  /// Sets it.
  void SetDenseLevel(DenseLevel value);
  /// The kind of survey: `Default` at first.
  OriginDataType GetOriginDataType() const;
  /// Sets it.
  void SetOriginDataType(OriginDataType value);
  /// How the pairs to match are chosen: `Default` at first.
  PairSelectionsMode GetPairSelectionsMode() const;
  /// Sets it.
  void SetPairSelectionsMode(PairSelectionsMode value);
  /// How matching is divided into tasks: `Limited` at first.
  PairsPerTaskMode GetPairsPerTaskMode() const;
  /// Sets it.
  void SetPairsPerTaskMode(PairsPerTaskMode value);
  /// How the block is placed, turned and scaled.
  PositionMode GetPositionMode();
  /// Sets it.
  void SetPositionMode(PositionMode value);
  /// How many times smaller the photos are made before key points are sought: 1 at first.
  int GetSamplingFactor() const;
  /// Sets it.
  void SetSamplingFactor(int value);
  /// Whether the engine's structure filter is on: false at first.
  bool GetStructuresFilter() const;
  /// Sets it.
  void SetStructuresFilter(bool value);
  /// Whether features are described by texture intensity: true at first.
  bool GetTextureIntensity() const;
  /// Sets it.
  void SetTextureIntensity(bool value);

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~ATOptions() override = default;
};

}  // namespace quiltmereSDK
