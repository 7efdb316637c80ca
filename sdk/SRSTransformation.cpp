#include "core/geodesy/SRSTransformation.h"

#include <limits>

#include <quiltmereSDK/SRSTransformation.h>
#include <quiltmereSDK/SpatialReference.h>

#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

SRSTransformation* SRSTransformation::Create(SpatialReference* source, SpatialReference* target) {
  return guarded([&] {
    return wrapOrNull<SRSTransformation>(
        core::SRSTransformation::Create(modelOf(source), modelOf(target)));
  });
}

SRSTransformation* SRSTransformation::Clone() const {
  return guarded([&] { return wrap<SRSTransformation>(model() ? model()->Clone() : nullptr); });
}

SRSTransformation* SRSTransformation::Reverse() const {
  return guarded([&] { return wrap<SRSTransformation>(model() ? model()->Reverse() : nullptr); });
}

Eigen::Vector3d SRSTransformation::Transform(const Eigen::Vector3d& point) {
  Eigen::Vector3d inTarget = Eigen::Vector3d::Constant(std::numeric_limits<double>::quiet_NaN());
  if (model()) guarded([&] { inTarget = model()->Transform(point); });
  return inTarget;
}

bool SRSTransformation::Transform(
    std::vector<Eigen::Vector3d, Eigen::aligned_allocator<Eigen::Vector3d>>& points) const {
  return model() && guarded([&] { return model()->TransformPoints(points); });
}

bool SRSTransformation::Transform(std::vector<Eigen::Vector3d>& points) const {
  return model() && guarded([&] { return model()->TransformPoints(points); });
}

boost::optional<Eigen::Matrix3d> SRSTransformation::GetRotation(const Eigen::Vector3d& point) {
  return guarded([&] { return model() ? model()->GetRotation(point) : boost::none; });
}

boost::optional<double> SRSTransformation::GetXScale(const Eigen::Vector3d& point) {
  return guarded([&] { return model() ? model()->GetXScale(point) : boost::none; });
}

boost::optional<double> SRSTransformation::GetYScale(const Eigen::Vector3d& point) {
  return guarded([&] { return model() ? model()->GetYScale(point) : boost::none; });
}

boost::optional<double> SRSTransformation::GetZScale(const Eigen::Vector3d& point) {
  return guarded([&] { return model() ? model()->GetZScale(point) : boost::none; });
}

bool SRSTransformation::IsIdentity() const { return model() && model()->IsIdentity(); }

bool SRSTransformation::HasUnKnown() const { return model() && model()->HasUnKnown(); }

}  // namespace quiltmereSDK
