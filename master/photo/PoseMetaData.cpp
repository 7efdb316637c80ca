/*
 * Turns the recorded pose of a photo into rotation matrices and moves it between a property tree
 * and memory, in a current and a legacy layout. The current layout keeps angles and matrix
 * relative to the photo's own reference system. The legacy layout holds a single matrix relative
 * to the earth-centred axes, so its reader and writer change the source axes in opposite
 * directions through the same helper. That change depends on the place on earth, which is why a
 * centre is needed wherever it happens.
 */
#include "master/photo/PoseMetaData.h"

#include "core/geodesy/Angles.h"
#include "core/geodesy/Rotations.h"
#include "foundation/text/TreeVectors.h"
#include "master/photo/Coefficients.h"
#include "master/photo/EcefTransformations.h"

namespace quiltmere::master {
namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

constexpr std::uint64_t kNoKey = core::SpatialReference::kNoKey;

// The angles arrive by value, so converting them to radians leaves the caller's record unchanged.
// With the degree bit set, (180, 0, 0) reaches the convention as (pi, 0, 0).
Matrix3d rotationFromAngles(Matrix3d (*convention)(double, double, double), Vector3d angles,
                            std::uint8_t angleType) {
  if (angleType & PoseMetaData::kDegrees) angles = angles.unaryExpr(&core::toRadians);
  return convention(angles[0], angles[1], angles[2]);
}

/// Zero when the record has nothing usable.
Matrix3d priorRotation(const PoseMetaData& meta) {
  // A matrix with a NaN in it counts as absent here, and the angles are tried next. A record that
  // holds both angle triples yields `opk`, whereas GetRotation would take `ypr`.
  if (meta.rotation && !meta.rotation->hasNaN()) return *meta.rotation;
  if (meta.opk)
    return rotationFromAngles(core::rotationFromOmegaPhiKappa, *meta.opk, meta.angleType);
  if (meta.ypr) {
    return rotationFromAngles(core::rotationFromHeadingPitchRoll, *meta.ypr, meta.angleType);
  }
  // No rotation matrix is all zeros, so this value can mark a missing rotation without an
  // optional.
  return Matrix3d::Zero();
}

/// A camera's rotation from the target's axes, given that from the source's axes at a place.
Matrix3d rebase(const Matrix3d& cameraFromSource, const core::SRSTransformation& transformation,
                const Vector3d& placeInSource) {
  const auto targetFromSource = transformation.GetRotation(placeInSource);
  if (!targetFromSource) return cameraFromSource;
  // The transpose of a rotation is its inverse, so the product reads camera from source times
  // source from target. The source axes cancel, and camera from target is left.
  return cameraFromSource * targetFromSource->transpose();
}

}  // namespace

boost::optional<Matrix3d> PoseMetaData::GetRotation() const {
  if (rotation) return rotation;
  if (ypr) return rotationFromAngles(core::rotationFromHeadingPitchRoll, *ypr, angleType);
  if (opk) return rotationFromAngles(core::rotationFromOmegaPhiKappa, *opk, angleType);
  if (attitude) return rotationFromAngles(core::rotationFromYawPitchRoll, *attitude, angleType);
  return boost::none;
}

boost::optional<Matrix3d> PoseMetaData::GetRotationECEF(ImageOrientation cameraAxes) const {
  if (!srsId) return rotation;
  const auto* toEcef = transformationToEcef(*srsId);
  const Matrix3d cameraFromLocal = priorRotation(*this);
  // Both pointers and optionals are checked before the dereferences below.
  if (!toEcef || !center || cameraFromLocal == Matrix3d::Zero()) return boost::none;
  // The orientation matrix stands on the left because it turns the camera's side of the rotation,
  // while the rebase works on the right, where the source axes are.
  return rebase(orientationMatrix(cameraAxes) * cameraFromLocal, *toEcef, *center);
}

void readPoseMetaData(const Tree& node, PoseMetaData& meta) {
  // A record without this value is read as degrees, whatever `meta` held before the call.
  if (!readTreeValue(node, "AngleType", meta.angleType)) meta.angleType = PoseMetaData::kDegrees;
  readPtreeValue(node, "SrsID", meta.srsId);
  meta.rotation = kRotationKeys.ReadChildWithDefaults(node, "rotation");
  readPtreeValue(node, "ypr", meta.ypr);
  readPtreeValue(node, "opk", meta.opk);
  readPtreeValue(node, "center", meta.center);
}

void writePoseMetaData(Tree& node, const PoseMetaData& meta) {
  writePtreeValue(node, "AngleType", meta.angleType);
  writePtreeValue(node, "SrsID", meta.srsId);
  kRotationKeys.WriteChild(node, "rotation", meta.rotation);
  writePtreeValue(node, "ypr", meta.ypr);
  writePtreeValue(node, "opk", meta.opk);
  writePtreeValue(node, "center", meta.center);
}

boost::optional<PoseMetaData> readLegacyPoseMeta(const Tree& node) {
  PoseMetaData meta;
  readPtreeValue(node, "Center", meta.center);
  if (!meta.center) return boost::none;

  std::uint64_t key = 0;
  readTreeValue(node, "SRS", key);
  meta.srsId = key;
  // Without a reference system the local axes are undefined, so the matrix is not read and the
  // record carries its centre alone.
  if (key != kNoKey) meta.rotation = kRotationKeys.ReadChildWithDefaults(node, "Rotation");
  if (!meta.rotation) return meta;

  const auto* toEcef = transformationToEcef(key);
  const auto* fromEcef = transformationFromEcef(key);
  if (toEcef && fromEcef) {
    // The stored matrix starts from earth-centred axes, so the source is that frame and the place
    // must be given in it. The centre is in the local system and therefore goes through `toEcef`
    // first.
    meta.rotation = rebase(*meta.rotation, *fromEcef, toEcef->Transform(*meta.center));
  }
  return meta;
}

void writeLegacyPoseMeta(Tree& node, const PoseMetaData& meta) {
  const std::uint64_t key = meta.srsId.value_or(kNoKey);
  writePtreeValue(node, "SRS", key);
  writePtreeValue(node, "Center", meta.center);

  // The legacy layout has a matrix and no angles, so whichever form the record holds is turned
  // into a matrix first.
  auto rotation = meta.GetRotation();
  // The transformation is looked up just when there is both a rotation and a centre, since the
  // rebase dereferences both. Otherwise the pointer stays null and the step is passed over.
  const auto* toEcef = rotation && meta.center ? transformationToEcef(key) : nullptr;
  if (toEcef) rotation = rebase(*rotation, *toEcef, *meta.center);
  kRotationKeys.WriteChild(node, "Rotation", rotation);
}

}  // namespace quiltmere::master
