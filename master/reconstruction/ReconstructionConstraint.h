#pragma once

#include <vector>

#include "General/Common/RefPtr.h"
#include "core/geometry/Polygon3D.h"
#include "foundation/text/TreeValues.h"
#include "master/KernelBase.h"

namespace quiltmere::mvs {
class MVSMesh;
}

namespace quiltmere::master {

/// Surfaces that the engines must respect, such as water, in the reconstruction's reference system.
/// They have few tie points or none, so points sampled on them tell which photos see them.
class ReconstructionConstraint : public KernelBaseRef {
 public:
  ReconstructionConstraint();
  ~ReconstructionConstraint() override;

  KernelType GetKernelType() const override { return KernelType::ReconstructionRestriction; }

  /// Replaces the meshes by one for each polygon.
  void ConvertPolygon2Mesh();
  /// Appends points spread evenly over the meshes inside the box, one for each square of 64 times
  /// the resolution. They are the same on every call.
  void SamplePoints(std::vector<Eigen::Vector3d>& points,
                    const quiltmereSDK::BoundingBox3D& box) const;

  std::vector<core::Polygon3D> polygons;
  double resolution = 0;

 private:
  friend bool readTree(const Tree& node, ReconstructionConstraint& constraint);
  friend void writeTree(Tree& node, const ReconstructionConstraint& constraint);

  std::vector<mvs::MVSMesh> meshes_;
};

/// Holds no null.
using ConstraintList = std::vector<RefPtr<ReconstructionConstraint>>;

void convertPolygon2Mesh(const ConstraintList& constraints);
void samplePoints(const ConstraintList& constraints, std::vector<Eigen::Vector3d>& points,
                  const quiltmereSDK::BoundingBox3D& box);
bool hasPolygons(const ConstraintList& constraints);

/// One unreadable polygon leaves the constraint without any.
bool readTree(const Tree& node, ReconstructionConstraint& constraint);
void writeTree(Tree& node, const ReconstructionConstraint& constraint);
/// Appends to the list.
bool readConstraints(const Tree& node, ConstraintList& constraints);
void writeConstraints(Tree& node, const ConstraintList& constraints);

/// Writes each polygon with its resolution, for the engines. False, with nothing written, when
/// there is none.
bool writeReconstructionConstraintsFile(const ConstraintList& constraints, const Path& file);

}  // namespace quiltmere::master
