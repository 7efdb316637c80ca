/*
 * Rebuilds a sample block from its text files and compares two sums of squared pixel errors over
 * it: one for the stored point positions, one for positions triangulated anew. The camera and the
 * views go into a Calibration first, while the pixels of each view are gathered by point id.
 * points3D.txt then picks its measurements from that map, so images.txt has to be read before it.
 */
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include "core/camera/Calibration.h"
#include "core/camera/Pinhole_Intrinsic_Brown_T2.h"
#include "tests/support/Samples.h"

namespace quiltmere::core {
namespace {

/// The lines of one file of the crane-mast block, without comments.
std::vector<std::istringstream> linesOf(const char* name) {
  // A file that cannot be opened yields no lines, and at(0) in readCamera then throws.
  std::ifstream file((test::samplesFolder() / "blocks/crane_mast" / name).string());
  std::vector<std::istringstream> lines;
  for (std::string line; std::getline(file, line);) {
    if (!startsWith(line, "#")) lines.emplace_back(line);
  }
  return lines;
}

IntrinsicGroup readCamera() {
  std::int32_t id;
  std::string model;
  unsigned width, height;
  double focal, cx, cy, k1;
  linesOf("cameras.txt").at(0) >> id >> model >> width >> height >> focal >> cx >> cy >> k1;
  return {id, L"",
          new Pinhole_Intrinsic_Brown_T2(width, height, focal, cx, cy, 1, 0, k1, 0, 0, 0, 0)};
}

View readView(std::istream& line) {
  View view;
  Eigen::Quaterniond q;
  Eigen::Vector3d t;
  line >> view.id >> q.w() >> q.x() >> q.y() >> q.z() >> t.x() >> t.y() >> t.z() >> view.groupId;
  const Eigen::Matrix3d rotation = q.normalized().toRotationMatrix();
  // The file maps a point x to rotation * x + t, whereas the pose holds the camera's centre. That
  // is the point mapped to zero, -rotation^T * t.
  view.pose = ViewPose{{rotation, -rotation.transpose() * t}};
  return view;
}

double squaredErrors(const Calibration& block, const CalibrationPoint& track,
                     const Eigen::Vector3d& position) {
  double sum = 0;
  for (const Measurement& measurement : track.measurements) {
    const View& view = block.views[measurement.viewId];
    const Eigen::Vector3d inCamera = view.pose->pose.Apply(position);
    sum += (block.FindIntrinsic(view)->Project(inCamera) - measurement.pixel).squaredNorm();
  }
  return sum;
}

TEST(SampleBlock, ReprojectsWithItsKnownErrorAndTriangulatesNoWorse) {
  SKIP_WITHOUT_SAMPLE("blocks/crane_mast/points3D.txt");
  const RefPtr<Calibration> block = Calibration::Create();
  block->intrinsicGroups.Insert(readCamera());
  std::map<int, CalibrationControlPoint> points;
  auto images = linesOf("images.txt");
  // Lines come in pairs, a view and then its pixels. A last line without a partner is left out.
  for (std::size_t i = 0; i + 1 < images.size(); i += 2) {
    const View view = readView(images[i]);
    block->views.Insert(view);
    Eigen::Vector2d pixel;
    for (int id; images[i + 1] >> pixel.x() >> pixel.y() >> id;) {
      points[id].measurements.emplace_back(view.id, pixel);
    }
  }

  std::size_t count = 0;
  double stored = 0;
  double triangulated = 0;
  for (auto& line : linesOf("points3D.txt")) {
    int id;
    Eigen::Vector3d position;
    line >> id >> position.x() >> position.y() >> position.z();
    // at() throws for a point that no view measured, so none is passed over silently.
    const CalibrationControlPoint& point = points.at(id);
    count += point.measurements.size();
    stored += squaredErrors(*block, point, position);
    triangulated +=
        squaredErrors(*block, point, block->TriangulateControlPoint(point, true).value());
  }
  ASSERT_EQ(count, 6037U);
  // The sum is divided by the number of measurements, not of coordinates, so this is the root mean
  // square length of the pixel error.
  EXPECT_NEAR(std::sqrt(stored / count), 1.3911068255388064, 1e-6);
  EXPECT_LE(triangulated, stored);
}

}  // namespace
}  // namespace quiltmere::core
