/*
 * Checks that a camera matrix splits into calibration, rotation and centre, and that projecting
 * and back-projecting agree with values worked out by hand. The remaining cases are matrices that
 * no ordinary camera has.
 */
#include <gtest/gtest.h>

#include "core/camera/CameraProjection.h"
#include "core/geodesy/Rotations.h"

namespace quiltmere::core {
namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

// The focal lengths differ and the skew is not zero, so that swapped or dropped entries show.
const Matrix3d kCalibration{{4000, 2, 3010}, {0, 4100, 1990}, {0, 0, 1}};

TEST(CameraProjection, RecoversCalibrationRotationAndCentre) {
  const Vector3d center(10, -20, 30);
  const Matrix3d rotations[] = {
      Matrix3d::Identity(), rotationZYX(2.9, -0.4, 1.3),
      Matrix3d{{0, -1, 0}, {0, 0, -1}, {1, 0, 0}},  // Looking along X.
      Matrix3d{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}},  // And against it.
  };
  for (const Matrix3d& rotation : rotations) {
    // A projection matrix is defined only up to a factor, so the 7 must vanish from K. For the two
    // views along X the bottom right entry is 0, so dividing by it could not remove the factor.
    const Matrix3d scaled = 7 * kCalibration * rotation;
    const CameraProjection projection(scaled, Vector3d(-scaled * center));
    EXPECT_LT((projection.K - kCalibration).norm(), 1e-9) << rotation;
    EXPECT_LT((projection.R - rotation).norm(), 1e-12) << rotation;
    EXPECT_LT((projection.decomposedCenter - center).norm(), 1e-9) << rotation;
    EXPECT_LT((projection.cameraCenter - center).norm(), 1e-9) << rotation;
  }
}

TEST(CameraProjection, ProjectsWithDepthAndBack) {
  const Pose lookingDown(Vector3d(1, -1, -1).asDiagonal(), {10, 20, 100});
  const CameraProjection projection(kCalibration, lookingDown);
  const Vector3d point(20, 15, 50);
  // From the centre the point is (10, 5, 50) in the camera, so x = (4000 * 10 + 2 * 5) / 50 + 3010
  // = 3810.2 and y = 4100 * 5 / 50 + 1990 = 2400.
  const Eigen::Vector2d pixel(3810.2, 2400);
  double depth = 0;
  EXPECT_LT((projection.Project(point, depth) - pixel).norm(), 1e-9);
  EXPECT_NEAR(depth, 50, 1e-12);
  EXPECT_LT((projection.BackProject(pixel, 50) - point).norm(), 1e-9);
}

TEST(CameraProjection, ShowsMirroredAndSingularCamerasAndSnapsTinySkew) {
  // The mirroring stays visible as a negative focal length in K. The skew of 5e-9 becomes exactly
  // 0 there, while M keeps it.
  const CameraProjection mirrored(Matrix3d{{1, 5e-9, 0}, {0, -1, 0}, {0, 0, 1}});
  EXPECT_EQ(mirrored.K, Matrix3d(Vector3d(1, -1, 1).asDiagonal()));
  EXPECT_EQ(mirrored.M(0, 1), 5e-9);
  // A singular matrix has no centre, which shows as NaN.
  EXPECT_TRUE(CameraProjection(Matrix3d(Matrix3d::Zero())).decomposedCenter.hasNaN());
}

}  // namespace
}  // namespace quiltmere::core
