#include "master/project/ControlPoint.h"

#include <quiltmereSDK/ControlPoint.h>

#include "core/geodesy/SpatialReferenceManager.h"
#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

ControlPoint* ControlPoint::Create() {
  return guarded([] { return wrap<ControlPoint>(master::ControlPoint::Create()); });
}

void ControlPoint::SetID(int id) { model()->SetID(id); }

const boost::optional<Eigen::Vector3d>& ControlPoint::GetPosition() const {
  return model()->GetPosition();
}

void ControlPoint::SetPosition(const Eigen::Vector3d& position) { model()->SetPosition(position); }

const Eigen::Vector3d& ControlPoint::GetEstimatePosition() const {
  return model()->GetEstimatePosition();
}

const std::string& ControlPoint::GetSRSWKT() const { return model()->GetSRSWKT(); }

void ControlPoint::SetSRSWKT(const std::string& srs) {
  guarded([&] {
    // Documents hold the key beside the text, and other programs go by the key.
    const auto* system = core::SpatialReferenceManager::Instance()->GetOrCreate(srs, L"");
    model()->SetSRSWKT(srs);
    model()->SetSRSId(system ? system->GetKey() : core::SpatialReference::kNoKey);
  });
}

double ControlPoint::GetHorizontalPrecision() const { return model()->GetHorizontalPrecision(); }

void ControlPoint::SetHorizontalPrecision(double value) {
  guarded([&] { model()->SetHorizontalPrecision(value); });
}

double ControlPoint::GetVerticalPrecision() const { return model()->GetVerticalPrecision(); }

void ControlPoint::SetVerticalPrecision(double value) {
  guarded([&] { model()->SetVerticalPrecision(value); });
}

bool ControlPoint::IsCheckPoint() const { return model()->IsCheckPoint(); }

void ControlPoint::SetCheckPoint(bool checkPoint) { model()->SetCheckPoint(checkPoint); }

ControlPoint::Category ControlPoint::GetCategory() { return model()->GetCategory(); }

void ControlPoint::SetCategory(Category category) { model()->SetCategory(category); }

std::vector<Measurement> ControlPoint::GetMeasurements() {
  return guarded([&] { return model()->GetMeasurements(); });
}

void ControlPoint::SetMeasurements(const std::vector<Measurement>& measurements) {
  guarded([&] { model()->SetMeasurements(measurements); });
}

}  // namespace quiltmereSDK
