#pragma once

#include <array>
#include <cstddef>
#include <limits>

#include <Eigen/Core>

namespace quiltmereSDK {

/// An axis-aligned box, whose corners are of the fixed-size Eigen vector type `T`.
///
/// A new box is empty: its minimum is the largest `float` and its maximum the lowest, so it is not
/// valid until it has been extended by a point.
template <class T>
struct BoundingBoxImpl {
  /// The number of axes.
  static constexpr int kAxisCount = T::SizeAtCompileTime;

  /// The empty box.
  BoundingBoxImpl() = default;
  /// The box between two corners, which are taken as they are.
  BoundingBoxImpl(const T& minimum, const T& maximum) : min(minimum), max(maximum) {}

  /// Whether the maximum is at least the minimum on every axis. A single point is a valid box; a
  /// box that holds a NaN is not.
  bool IsValid() const { return (max.array() >= min.array()).all(); }

  /// The longest side; negative for the empty box.
  double GetMaxLength() const { return (max - min).maxCoeff(); }

  /// The point halfway between the corners.
  T GetCenter() const { return (min + max) / 2; }

  /// All corners. The bits of a corner's index choose the maximum, with the highest bit for x.
  std::array<T, (1 << kAxisCount)> GetCorners() const {
    std::array<T, (1 << kAxisCount)> corners;
    for (std::size_t index = 0; index < corners.size(); ++index) {
      for (int axis = 0; axis < kAxisCount; ++axis) {
        corners[index][axis] = (index >> (kAxisCount - 1 - axis)) & 1 ? max[axis] : min[axis];
      }
    }
    return corners;
  }

  /// Grows the box to hold a point. A NaN coordinate changes nothing on its axis.
  void Extend(const T& point) {
    for (int axis = 0; axis < kAxisCount; ++axis) {
      if (point[axis] < min[axis]) min[axis] = point[axis];
      if (point[axis] > max[axis]) max[axis] = point[axis];
    }
  }

  /// Grows the box to hold another. One that is not valid changes nothing.
  void Extend(const BoundingBoxImpl& other) {
    if (!other.IsValid()) return;
    Extend(other.min);
    Extend(other.max);
  }

  /// The lowest coordinate on each axis.
  T min = T::Constant(std::numeric_limits<float>::max());
  /// The highest coordinate on each axis.
  T max = T::Constant(std::numeric_limits<float>::lowest());
};

/// The box of reconstructions, tiles and point clouds.
using BoundingBox3D = BoundingBoxImpl<Eigen::Vector3d>;

/// The part that two boxes share, which is not valid when they are apart. Where either box holds a
/// NaN, the value of the first is kept.
template <class T>
BoundingBoxImpl<T> intersectBoxes(const BoundingBoxImpl<T>& first,
                                  const BoundingBoxImpl<T>& second) {
  return {(second.min.array() > first.min.array()).select(second.min, first.min),
          (second.max.array() < first.max.array()).select(second.max, first.max)};
}

}  // namespace quiltmereSDK
