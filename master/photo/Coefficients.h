#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include <Eigen/Core>

#include "foundation/text/TreeValues.h"

// Vectors and matrices that documents hold as one named number for each coefficient.

namespace quiltmere::master {

/// The key of each coefficient of a `Matrix`, row by row.
template <class Matrix>
struct CoefficientKeys {
  std::array<std::string_view, Matrix::SizeAtCompileTime> keys;

  /// Adds nothing for an absent value.
  void Write(Tree& node, const boost::optional<Matrix>& value) const {
    if (!value) return;
    for (std::size_t i = 0; i < keys.size(); ++i) addTreeValue(node, keys[i], At(*value, i));
  }

  /// As `Write`, into a new child.
  void WriteChild(Tree& parent, std::string_view key, const boost::optional<Matrix>& value) const {
    if (value) Write(addChild(parent, key), value);
  }

  /// Sets `value` only when every coefficient is there and converts.
  void Read(const Tree& node, boost::optional<Matrix>& value) const {
    Matrix read = Matrix::Zero();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!readTreeValue(node, keys[i], At(read, i))) return;
    }
    value = read;
  }

  /// As `Read`, from the child at `key` if there is one.
  void ReadChild(const Tree& parent, std::string_view key, boost::optional<Matrix>& value) const {
    if (const Tree* child = findChild(parent, key)) Read(*child, value);
  }

  /// Present exactly when the child at `key` is. A missing coefficient is that of `defaults`, and
  /// a double that does not convert is NaN.
  boost::optional<Matrix> ReadChildWithDefaults(const Tree& parent, std::string_view key,
                                                const Matrix& defaults = Matrix::Zero()) const {
    const Tree* child = findChild(parent, key);
    if (!child) return boost::none;
    Matrix value = defaults;
    for (std::size_t i = 0; i < keys.size(); ++i) readTreeValue(*child, keys[i], At(value, i));
    return value;
  }

  template <class AnyMatrix>
  static auto& At(AnyMatrix& matrix, std::size_t index) {
    return matrix(index / Matrix::ColsAtCompileTime, index % Matrix::ColsAtCompileTime);
  }
};

inline constexpr CoefficientKeys<Eigen::Matrix3d> kRotationKeys{
    {"r00", "r01", "r02", "r10", "r11", "r12", "r20", "r21", "r22"}};
inline constexpr CoefficientKeys<Eigen::Vector2i> kImageSizeKeys{{"ImageWidth", "ImageHeight"}};

}  // namespace quiltmere::master
