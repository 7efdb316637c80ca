#pragma once

#include <Eigen/Core>

#include "foundation/text/TreeValues.h"

namespace quiltmere {

/// A 2- or 3-vector is the children "x", "y" and "z". Reading always succeeds: a missing component
/// keeps its value, and one that does not convert becomes NaN.
template <int Size>
struct TreeForm<Eigen::Matrix<double, Size, 1>, std::enable_if_t<Size == 2 || Size == 3>> {
  using Vector = Eigen::Matrix<double, Size, 1>;
  static constexpr const char* kAxes[] = {"x", "y", "z"};

  static bool Read(const Tree& node, Vector& value) {
    for (int axis = 0; axis < Size; ++axis) readTreeValue(node, kAxes[axis], value[axis]);
    return true;
  }
  static void Write(Tree& node, const Vector& value) {
    for (int axis = 0; axis < Size; ++axis) addTreeValue(node, kAxes[axis], value[axis]);
  }
};

/// Eigen leaves a new matrix uninitialised.
template <int Rows, int Columns>
struct BlankValue<Eigen::Matrix<double, Rows, Columns>> {
  static Eigen::Matrix<double, Rows, Columns> Make() {
    return Eigen::Matrix<double, Rows, Columns>::Zero();
  }
};

namespace core {

inline bool readVector3d(const Tree& node, Eigen::Vector3d& value) {
  return readNodeValue(node, value);
}

}  // namespace core
}  // namespace quiltmere
