#pragma once

#include <set>

#include "master/reconstruction/Reconstruction.h"
#include "tests/master/project/ProjectFixture.h"
#include "tests/support/SyntheticSurvey.h"

namespace quiltmere::master {

/// Adds to the project a block "Survey" with a reconstruction "R".
class ReconstructionFixture : public ProjectFixture {
 protected:
  using Frame = test::SyntheticSurvey::Frame;

  /// By default geographic, and divided by a planar grid of 80 m.
  void AddSurvey(Frame frame = Frame::Ecef,
                 unsigned imageWidth = test::SyntheticSurvey().imageWidth);
  /// A local survey centred on `centre`, as in a projected system. It has no control points.
  void AddLocalSurveyAround(const Eigen::Vector3d& centre);
  AeroTriangulation& Survey() const { return Block(L"Survey"); }
  Reconstruction& R() const { return *Survey().GetReconstructions().at(0); }
  void SetTileSize(double size);

  /// The views in a tile's "camera.bin".
  std::set<int> StoredViews(const Tile& tile) const;
  /// Compares each tile's files with what trying every point in every view gives.
  void ExpectLayoutIsRight();

  /// The settings of the survey that `AddSurvey` adds, but for its frame and image width.
  test::SyntheticSurvey survey_;
  const Path work_ = folder_ / "Project/Intermediate/Reconstruction/Survey/R";
  const Path results_ = folder_ / "Project/Result/Reconstruction/Survey/R";

 private:
  void StartSurveyProject();
};

/// A level square constraint.
RefPtr<ReconstructionConstraint> squareConstraint(const Eigen::Vector3d& corner, double side,
                                                  double resolution);

}  // namespace quiltmere::master
