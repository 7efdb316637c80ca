#include "core/geodesy/Rotations.h"

#include <algorithm>
#include <cmath>

#include <Eigen/SVD>

namespace quiltmere::core {
namespace {

enum Axis { kX, kY, kZ };

Eigen::Matrix3d about(Axis axis, double angle) {
  const int from = (axis + 1) % 3;
  const int to = (axis + 2) % 3;
  Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
  rotation(from, from) = rotation(to, to) = std::cos(angle);
  rotation(to, from) = std::sin(angle);
  rotation(from, to) = -std::sin(angle);
  return rotation;
}

/// An exact quarter turn about X.
Eigen::Matrix3d levelCamera() {
  return (Eigen::Matrix3d() << 1, 0, 0, 0, 0, -1, 0, 1, 0).finished();
}

/// Rounding can leave an element of a rotation just beyond 1.
double clampedAsin(double sine) { return std::asin(std::clamp(sine, -1.0, 1.0)); }

}  // namespace

Eigen::Matrix3d rotationZYX(double rx, double ry, double rz) {
  return about(kZ, rz) * about(kY, ry) * about(kX, rx);
}

Eigen::Matrix3d rotationZXY(double rx, double ry, double rz) {
  return about(kZ, rz) * about(kX, rx) * about(kY, ry);
}

Eigen::Matrix3d rotationYXZ(double rx, double ry, double rz) {
  return about(kY, ry) * about(kX, rx) * about(kZ, rz);
}

Eigen::Matrix3d rotationFromOmegaPhiKappa(double omega, double phi, double kappa) {
  return rotationZYX(-omega, -phi, -kappa);
}

// Here and below, the last angle is read from what remains once the first is undone. At a quarter
// turn of the middle angle (any camera that looks straight down) the first is only noise, and the
// last must make up for it.
void omegaPhiKappaFromRotation(const Eigen::Matrix3d& rotation, double& omega, double& phi,
                               double& kappa) {
  omega = -std::atan2(rotation(2, 1), rotation(2, 2));
  phi = clampedAsin(rotation(2, 0));
  const Eigen::Matrix3d remainder = rotation * about(kX, omega);
  kappa = std::atan2(remainder(0, 1), remainder(1, 1));
}

Eigen::Matrix3d rotationFromHeadingPitchRoll(double heading, double pitch, double roll) {
  return rotationZXY(-pitch, -heading, roll) * levelCamera();
}

void headingPitchRollFromRotation(const Eigen::Matrix3d& rotation, double& heading, double& pitch,
                                  double& roll) {
  const Eigen::Matrix3d fromLevel = rotation * levelCamera().transpose();
  heading = std::atan2(fromLevel(2, 0), fromLevel(2, 2));
  pitch = -clampedAsin(fromLevel(2, 1));
  const Eigen::Matrix3d remainder = fromLevel * about(kY, heading);
  roll = std::atan2(remainder(1, 0), remainder(0, 0));
}

Eigen::Matrix3d rotationFromYawPitchRoll(double yaw, double pitch, double roll) {
  return rotationYXZ(-pitch, -roll, yaw);
}

bool svd3x3(const Eigen::Matrix3d& matrix, Eigen::Matrix3d& u, Eigen::Vector3d& singularValues,
            Eigen::Matrix3d& vTransposed) {
  const Eigen::JacobiSVD<Eigen::Matrix3d> svd(matrix, Eigen::ComputeFullU | Eigen::ComputeFullV);
  if (svd.info() != Eigen::Success) return false;
  u = svd.matrixU();
  singularValues = svd.singularValues();
  vTransposed = svd.matrixV().transpose();
  return true;
}

}  // namespace quiltmere::core
