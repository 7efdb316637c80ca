#include "master/project/ATOptions.h"

#include <quiltmereSDK/ATOptions.h>
#include <quiltmereSDK/AeroTriangulation.h>

#include "foundation/text/Log.h"
#include "master/project/AeroTriangulation.h"
#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

ATOptions* ATOptions::Create(AeroTriangulation* block) {
  return guarded([&] { return wrap<ATOptions>(master::ATOptions::Create(modelOf(block))); });
}

ATOptions* ATOptions::Clone(AeroTriangulation* block) {
  return guarded([&]() -> ATOptions* {
    if (!block) {
      quiltmere::logError("Clone ATOptions Failed,AT Is NULL");
      return nullptr;
    }
    return wrap<ATOptions>(model()->Clone());
  });
}

AdjustKeepStatus ATOptions::GetAdjustFocalLen() { return model()->GetAdjustFocalLen(); }

void ATOptions::SetAdjustFocalLen(AdjustKeepStatus value) { model()->SetAdjustFocalLen(value); }

AdjustKeepStatus ATOptions::GetAdjustPrincipalPoint() { return model()->GetAdjustPrincipalPoint(); }

void ATOptions::SetAdjustPrincipalPoint(AdjustKeepStatus value) {
  model()->SetAdjustPrincipalPoint(value);
}

AdjustKeepStatus ATOptions::GetAdjustRadial() { return model()->GetAdjustRadial(); }

void ATOptions::SetAdjustRadial(AdjustKeepStatus value) { model()->SetAdjustRadial(value); }

AdjustKeepStatus ATOptions::GetAdjustTangential() { return model()->GetAdjustTangential(); }

void ATOptions::SetAdjustTangential(AdjustKeepStatus value) { model()->SetAdjustTangential(value); }

AdjustKeepStatus ATOptions::GetAdjustAspect() { return model()->GetAdjustAspect(); }

void ATOptions::SetAdjustAspect(AdjustKeepStatus value) { model()->SetAdjustAspect(value); }

AdjustKeepStatus ATOptions::GetAdjustSkew() { return model()->GetAdjustSkew(); }

void ATOptions::SetAdjustSkew(AdjustKeepStatus value) { model()->SetAdjustSkew(value); }

AdjustKeepStatus ATOptions::GetAdjustRotation() { return model()->GetAdjustRotation(); }

void ATOptions::SetAdjustRotation(AdjustKeepStatus value) { model()->SetAdjustRotation(value); }

AdjustKeepStatus ATOptions::GetAdjustCenter() { return model()->GetAdjustCenter(); }

void ATOptions::SetAdjustCenter(AdjustKeepStatus value) { model()->SetAdjustCenter(value); }

AdjustKeepStatus ATOptions::GetAdjustTiePoints() { return model()->GetAdjustTiePoints(); }

void ATOptions::SetAdjustTiePoints(AdjustKeepStatus value) { model()->SetAdjustTiePoints(value); }

AdjustKeepStatus ATOptions::GetColorCoherence() const { return model()->GetColorCoherence(); }

void ATOptions::SetColorCoherence(AdjustKeepStatus value) { model()->SetColorCoherence(value); }

DenseLevel ATOptions::GetDenseLevel() const { return model()->GetDenseLevel(); }

void ATOptions::SetDenseLevel(DenseLevel value) { model()->SetDenseLevel(value); }

OriginDataType ATOptions::GetOriginDataType() const { return model()->GetOriginDataType(); }

void ATOptions::SetOriginDataType(OriginDataType value) { model()->SetOriginDataType(value); }

PairSelectionsMode ATOptions::GetPairSelectionsMode() const {
  return model()->GetPairSelectionsMode();
}

void ATOptions::SetPairSelectionsMode(PairSelectionsMode value) {
  model()->SetPairSelectionsMode(value);
}

PairsPerTaskMode ATOptions::GetPairsPerTaskMode() const { return model()->GetPairsPerTaskMode(); }

void ATOptions::SetPairsPerTaskMode(PairsPerTaskMode value) { model()->SetPairsPerTaskMode(value); }

PositionMode ATOptions::GetPositionMode() { return model()->GetPositionMode(); }

void ATOptions::SetPositionMode(PositionMode value) { model()->SetPositionMode(value); }

int ATOptions::GetSamplingFactor() const { return model()->GetSamplingFactor(); }

void ATOptions::SetSamplingFactor(int value) { model()->SetSamplingFactor(value); }

bool ATOptions::GetStructuresFilter() const { return model()->GetStructuresFilter(); }

void ATOptions::SetStructuresFilter(bool value) { model()->SetStructuresFilter(value); }

bool ATOptions::GetTextureIntensity() const { return model()->GetTextureIntensity(); }

void ATOptions::SetTextureIntensity(bool value) { model()->SetTextureIntensity(value); }

}  // namespace quiltmereSDK
