#pragma once

#include <Eigen/Core>

// The angle conventions in which poses are exchanged. Angles are radians; Rx, Ry and Rz turn a
// column vector counter-clockwise about their axis. Where the middle angle is a quarter turn the
// outer two are not unique, and the ...FromRotation functions give one pair that fits.

namespace quiltmere::core {

/// Products of Rx(rx), Ry(ry) and Rz(rz), from left to right in the order of the name.
Eigen::Matrix3d rotationZYX(double rx, double ry, double rz);
Eigen::Matrix3d rotationZXY(double rx, double ry, double rz);
Eigen::Matrix3d rotationYXZ(double rx, double ry, double rz);

/// Rz(-kappa) Ry(-phi) Rx(-omega).
Eigen::Matrix3d rotationFromOmegaPhiKappa(double omega, double phi, double kappa);
void omegaPhiKappaFromRotation(const Eigen::Matrix3d& rotation, double& omega, double& phi,
                               double& kappa);

/// Rz(roll) Rx(-pitch) Ry(-heading) Rx(90 degrees), as in exchanged blocks and pose records. With
/// all angles zero the camera looks level along +Y.
Eigen::Matrix3d rotationFromHeadingPitchRoll(double heading, double pitch, double roll);
void headingPitchRollFromRotation(const Eigen::Matrix3d& rotation, double& heading, double& pitch,
                                  double& roll);

/// Ry(-roll) Rx(-pitch) Rz(yaw), as in photo metadata. This is not the convention above.
Eigen::Matrix3d rotationFromYawPitchRoll(double yaw, double pitch, double roll);

/// Splits `matrix` into u * diag(singularValues) * vTransposed, largest value first. False, with
/// the outputs untouched, when the matrix is not finite.
bool svd3x3(const Eigen::Matrix3d& matrix, Eigen::Matrix3d& u, Eigen::Vector3d& singularValues,
            Eigen::Matrix3d& vTransposed);

}  // namespace quiltmere::core
