#include "core/camera/CameraProjection.h"

#include <cmath>

#include <Eigen/LU>

namespace quiltmere::core {
namespace {

constexpr double kNegligibleSkew = 1e-8;

/// Turns two columns of `upper` so that its entry (row, column) becomes 0 and its entry (row, row)
/// takes the given sign, and turns `rotation` back so that their product stays the same.
void clearEntry(Eigen::Matrix3d& upper, Eigen::Matrix3d& rotation, int row, int column,
                double diagonalSign) {
  const double length = diagonalSign * std::hypot(upper(row, column), upper(row, row));
  // Already clear, and there is no direction to turn to: a camera looking exactly along X.
  if (length == 0) return;
  Eigen::Matrix3d givens = Eigen::Matrix3d::Identity();
  givens(column, column) = givens(row, row) = upper(row, row) / length;
  givens(column, row) = upper(row, column) / length;
  givens(row, column) = -givens(column, row);
  upper *= givens;
  rotation = givens.transpose() * rotation;
}

}  // namespace

CameraProjection::CameraProjection(const Eigen::Matrix3d& left)
    : CameraProjection(left, Eigen::Vector3d(0, 0, 0)) {}

CameraProjection::CameraProjection(const Eigen::Matrix3d& left, const Eigen::Vector3d& lastColumn)
    : M(left), p4(lastColumn) {
  Decompose();
  UpdateInverse();
}

CameraProjection::CameraProjection(const Pose& cameraFromWorld)
    : CameraProjection(cameraFromWorld.rotation,
                       Eigen::Vector3d(-(cameraFromWorld.rotation * cameraFromWorld.origin))) {}

CameraProjection::CameraProjection(const Eigen::Matrix3d& calibration, const Pose& cameraFromWorld)
    : CameraProjection(CameraProjection(calibration) * CameraProjection(cameraFromWorld)) {}

void CameraProjection::Decompose() {
  const double axisLength = M.row(2).norm();
  M /= axisLength;
  p4 /= axisLength;

  K = M;
  R.setIdentity();
  clearEntry(K, R, 2, 1, -1);
  clearEntry(K, R, 2, 0, 1);
  clearEntry(K, R, 1, 0, -1);
  if (K(0, 0) < 0 && K(1, 1) < 0) {
    K.leftCols<2>() *= -1;
    R.topRows<2>() *= -1;
  }
  if (std::abs(K(0, 1)) < kNegligibleSkew) K(0, 1) = 0;
  decomposedCenter = -(R.inverse() * (K.inverse() * p4));
}

void CameraProjection::UpdateInverse() {
  Minv = M.inverse();
  cameraCenter = -(Minv * p4);
}

CameraProjection operator*(const CameraProjection& left, const CameraProjection& right) {
  return {left.M * right.M, Eigen::Vector3d(left.M * right.p4 + left.p4)};
}

}  // namespace quiltmere::core
