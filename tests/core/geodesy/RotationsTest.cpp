/*
 * Checks the conversions between rotation matrices and three families of angles. The expected
 * matrices are products of single-axis turns, so the order and the signs of each convention stand
 * here independently of the tested code.
 */
#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include "core/geodesy/Angles.h"
#include "core/geodesy/Rotations.h"
#include "tests/core/geodesy/Near.h"

namespace quiltmere::core {
namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;
using test::isNear;

Matrix3d turn(int axis, double angle) {
  return Eigen::AngleAxisd(angle, Vector3d::Unit(axis)).toRotationMatrix();
}

TEST(Rotations, FollowTheirConventionsAndGiveTheAnglesBack) {
  const double a = 0.3, b = -0.2, c = 2.1;
  // The transpose reverses the direction of the mapping that the three turns describe.
  const Matrix3d opk = (turn(0, a) * turn(1, b) * turn(2, c)).transpose();
  const Matrix3d hpr = turn(2, c) * turn(0, -b) * turn(1, -a) * turn(0, kPi / 2);
  EXPECT_TRUE(isNear(rotationFromOmegaPhiKappa(a, b, c), opk, 1e-14));
  EXPECT_TRUE(isNear(rotationFromHeadingPitchRoll(a, b, c), hpr, 1e-14));
  EXPECT_TRUE(
      isNear(rotationFromYawPitchRoll(a, b, c), turn(1, -c) * turn(0, -b) * turn(2, a), 1e-14));

  Vector3d angles;
  omegaPhiKappaFromRotation(opk, angles[0], angles[1], angles[2]);
  EXPECT_TRUE(isNear(angles, Vector3d(a, b, c), 1e-14));
  headingPitchRollFromRotation(hpr, angles[0], angles[1], angles[2]);
  EXPECT_TRUE(isNear(angles, Vector3d(a, b, c), 1e-14));
}

TEST(Rotations, SurviveAQuarterTurnOfTheMiddleAngle) {
  // Rounding can push an element slightly past 1, where asin and acos give NaN.
  const double justOverOne = 1 + 1e-15;
  Matrix3d straightDown, alongX;
  straightDown << 0.6, -0.8, 0, -0.8, -0.6, 0, 0, 0, -justOverOne;
  alongX << 0, 0.6, -0.8, 0, 0.8, 0.6, justOverOne, 0, 0;

  double a, b, c;
  headingPitchRollFromRotation(straightDown, a, b, c);
  // At a quarter turn the two outer angles act about the same axis and only their combination is
  // fixed. The rebuilt matrix is therefore compared, not the angles.
  EXPECT_TRUE(isNear(rotationFromHeadingPitchRoll(a, b, c), straightDown, 1e-12));
  omegaPhiKappaFromRotation(alongX, a, b, c);
  EXPECT_TRUE(isNear(rotationFromOmegaPhiKappa(a, b, c), alongX, 1e-12));
}

}  // namespace
}  // namespace quiltmere::core
