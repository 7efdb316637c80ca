/*
 * Converts points between two reference systems in up to three steps: a pose from the source's ENU
 * frame to ECEF, a GDAL operation, and a pose from ECEF into the target's ENU frame. Create has
 * Initialize choose the steps once, and Convert then runs those that are set. Single points,
 * batches, scales, rotations and boxes all rest on that path. Pairs that are identical or include
 * an unknown system take no steps and keep their points.
 */
#include "core/geodesy/SRSTransformation.h"

#include <algorithm>
#include <limits>

#include "core/geodesy/Longitudes.h"
#include "core/geodesy/OgrOperation.h"
#include "core/geodesy/OgrSystem.h"
#include "core/geodesy/Rotations.h"
#include "foundation/Guard.h"

namespace quiltmere::core {
namespace {

/// About a metre on the ground, in the given unit.
double unitStep(const std::string& unit) {
  // A degree of latitude is about 111 km, so 1e-5 degrees is about 1.1 m; 2e-7 radians is about
  // 1.3 m. A unit of any other name gets a step of one unit.
  constexpr double kDegreeStep = 1e-5;
  constexpr double kRadianStep = 2e-7;
  if (unit == "degree") return kDegreeStep;
  return unit == "radian" ? kRadianStep : 1.0;
}

/// The ECEF system, without a trace in the registry and so in the documents that list it.
const OgrSystem* privateEcef() {
  // Set once, even with several threads, and never freed, so the pointer stays good until the
  // process ends.
  static const OgrSystem* const system = OgrSystem::Parse(kEcefDefinition).release();
  return system;
}

void applyToAll(const boost::optional<Pose>& step, Eigen::Vector3d* points, std::size_t count) {
  if (!step) return;
  for (std::size_t i = 0; i < count; ++i) points[i] = step->Apply(points[i]);
}

}  // namespace

SRSTransformation::SRSTransformation(const SpatialReference* source, const SpatialReference* target)
    : source_(source), target_(target) {}

SRSTransformation* SRSTransformation::Create(const SpatialReference* source,
                                             const SpatialReference* target) {
  if (!source || !target) return nullptr;
  RefPtr<SRSTransformation> transformation = new SRSTransformation(source, target);
  return transformation->Initialize() ? transformation.release() : nullptr;
}

bool SRSTransformation::Initialize() {
  // The unknown test comes first: two unknown systems share one text, yet count as unknown and not
  // as identical.
  hasUnknown_ = source_->IsUnknown() || target_->IsUnknown();
  identity_ = !hasUnknown_ && source_->GetWKT() == target_->GetWKT();
  if (KeepsPoints()) return true;

  preStep_ = source_->enuToEcef_;
  if (target_->enuToEcef_) postStep_ = target_->enuToEcef_->Inverse();
  const auto meetsInEcef = [](const SpatialReference& side) {
    return side.enuToEcef_ || side.IsECEF();
  };
  // Between two ENU frames, or between one and ECEF, the poses alone do the work.
  // ogrTransformation_ then stays null, and Convert skips that step.
  if (meetsInEcef(*source_) && meetsInEcef(*target_)) return true;

  // An ENU frame has no OgrSystem of its own, so on that side GDAL starts from or ends in ECEF and
  // the pose does the rest.
  const OgrSystem* from = preStep_ ? privateEcef() : source_->ogrSystem_.get();
  const OgrSystem* to = postStep_ ? privateEcef() : target_->ogrSystem_.get();
  if (from && to) ogrTransformation_ = OgrOperation::Between(*from, *to);
  return ogrTransformation_ != nullptr;
}

// Works in place, so a false result may leave the points part way through the steps. Callers hand
// over copies and drop them on failure.
bool SRSTransformation::Convert(Eigen::Vector3d* points, std::size_t count) const {
  return guarded([&] {
    applyToAll(preStep_, points, count);
    if (ogrTransformation_) ogrTransformation_->Apply(points, count);
    applyToAll(postStep_, points, count);
    return true;
  });
}

Eigen::Vector3d SRSTransformation::Transform(const Eigen::Vector3d& point) const {
  if (KeepsPoints() || point.hasNaN()) return point;
  Eigen::Vector3d result = point;
  // After a failure the value may be finite but only half converted, and would pass for a result;
  // NaN replaces it.
  if (!Convert(&result, 1)) result.setConstant(std::numeric_limits<double>::quiet_NaN());
  return result;
}

PlainPoint SRSTransformation::TransformPoint(const PlainPoint& point) const {
  const Eigen::Vector3d result = Transform({point.x, point.y, point.z});
  return {result.x(), result.y(), result.z()};
}

bool SRSTransformation::TransformAllOrNone(Eigen::Vector3d* points, std::size_t count) const {
  if (KeepsPoints()) return true;
  const auto hasNaN = [](const Eigen::Vector3d& point) { return point.hasNaN(); };
  if (std::any_of(points, points + count, hasNaN)) return false;

  std::vector<Eigen::Vector3d> converted(points, points + count);
  if (!Convert(converted.data(), count)) return false;
  std::copy(converted.begin(), converted.end(), points);
  return true;
}

/// The central difference along a source axis; not finite where points cannot be converted.
Eigen::Vector3d SRSTransformation::Derivative(const Eigen::Vector3d& point, int axis) const {
  // The two ends lie half a step from the point. For a source in degrees and axis 0 they are 5e-6
  // degrees to either side, and dividing by 1e-5 gives target units per degree.
  const double step = unitStep(axis == 2 ? source_->GetZUnit() : source_->GetXYUnit());
  const Eigen::Vector3d halfStep = Eigen::Vector3d::Unit(axis) * (step / 2);
  return (Transform(point + halfStep) - Transform(point - halfStep)) / step;
}

boost::optional<double> SRSTransformation::Scale(const Eigen::Vector3d& point, int axis) const {
  if (point.hasNaN()) return boost::none;
  if (KeepsPoints()) return 1.0;
  const Eigen::Vector3d derivative = Derivative(point, axis);
  if (!derivative.allFinite()) return boost::none;
  return derivative.norm();
}

boost::optional<Eigen::Matrix3d> SRSTransformation::GetRotation(
    const Eigen::Vector3d& point) const {
  if (point.hasNaN()) return boost::none;
  if (KeepsPoints()) return Eigen::Matrix3d(Eigen::Matrix3d::Identity());

  Eigen::Matrix3d directions;
  // Unit columns drop the scale, so an axis in degrees and one in metres weigh the same. A failed
  // derivative leaves its column not finite, and svd3x3 then returns false.
  for (int axis = 0; axis < 3; ++axis) directions.col(axis) = Derivative(point, axis).normalized();
  Eigen::Matrix3d u;
  Eigen::Vector3d singularValues;
  Eigen::Matrix3d vTransposed;
  if (!svd3x3(directions, u, singularValues, vTransposed)) return boost::none;
  // Leaving out the singular values gives the orthonormal matrix nearest to the three directions,
  // which need not be quite at right angles.
  return Eigen::Matrix3d(u * vTransposed);
}

RefPtr<SRSTransformation> makeTransformation(const std::string& sourceDefinition,
                                             const std::string& targetDefinition) {
  const RefPtr<SpatialReference> source = SpatialReference::Create(L"", sourceDefinition);
  const RefPtr<SpatialReference> target = SpatialReference::Create(L"", targetDefinition);
  return SRSTransformation::Create(source.get(), target.get());
}

namespace {

/// Whether the segment from `from` to `to` meets the closed box.
bool segmentMeetsBox(const Eigen::Vector3d& from, const Eigen::Vector3d& to,
                     const quiltmereSDK::BoundingBox3D& box) {
  // The part of the segment inside the box, as fractions of its length, is narrowed axis by axis.
  // Going from 0 to 10 past sides at 2 and 4 gives 0.2 to 0.4; if another axis gives 0.5 to 0.9,
  // enter exceeds leave and the segment misses.
  double enter = 0;
  double leave = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const double start = from[axis];
    const double change = to[axis] - start;
    // A segment with no change along this axis would divide by zero, so its fixed coordinate is
    // compared with the sides instead.
    if (change == 0) {
      if (start < box.min[axis] || start > box.max[axis]) return false;
      continue;
    }
    const double atMin = (box.min[axis] - start) / change;
    const double atMax = (box.max[axis] - start) / change;
    enter = std::max(enter, std::min(atMin, atMax));
    leave = std::min(leave, std::max(atMin, atMax));
  }
  return enter <= leave;
}

/// Stretches a geographic box, that `transformBox` made of the corners of `box`, to the poles that
/// `box` holds: around a pole the corners lie on every side, and none of them near it.
void reachHeldPoles(quiltmereSDK::BoundingBox3D& result, const quiltmereSDK::BoundingBox3D& box,
                    const SRSTransformation& transformation) {
  // A box that holds a pole and has no corner within this latitude of it would be thousands of
  // kilometres across; only a box with a corner nearer asks for the way back.
  constexpr double kNearPole = 80;
  constexpr double kPole = 90;
  constexpr double kHalfTurn = 180;
  if (!(result.max.y() > kNearPole || result.min.y() < -kNearPole)) return;
  const RefPtr<SRSTransformation> sourceFromTarget = transformation.Reverse();
  if (!sourceFromTarget) return;
  for (const double pole : {-kPole, kPole}) {
    // The axis of the earth, from the lowest to the highest corner, in the source system.
    const Eigen::Vector3d low = sourceFromTarget->Transform({0, pole, result.min.z()});
    const Eigen::Vector3d high = sourceFromTarget->Transform({0, pole, result.max.z()});
    if (!low.allFinite() || !high.allFinite() || !segmentMeetsBox(low, high, box)) continue;
    result.min.y() = std::min(result.min.y(), pole);
    result.max.y() = std::max(result.max.y(), pole);
    // All meridians meet at a pole, so a box that holds one covers every longitude. Latitude
    // stretches only towards the pole that was found.
    result.min.x() = -kHalfTurn;
    result.max.x() = kHalfTurn;
  }
}

}  // namespace

quiltmereSDK::BoundingBox3D transformBox(const quiltmereSDK::BoundingBox3D& box,
                                         const SRSTransformation* transformation) {
  quiltmereSDK::BoundingBox3D result;
  if (!box.IsValid()) return result;
  const bool geographic = transformation && transformation->IsTargetGeographic();
  for (const Eigen::Vector3d& corner : box.GetCorners()) {
    const Eigen::Vector3d moved = transformation ? transformation->Transform(corner) : corner;
    if (moved.allFinite()) extendBox(result, {moved, moved}, geographic);
  }
  if (geographic && result.IsValid()) reachHeldPoles(result, box, *transformation);
  return result;
}

}  // namespace quiltmere::core
