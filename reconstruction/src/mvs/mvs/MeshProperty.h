#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "mvs/HalfedgeSurface.h"

namespace quiltmere::mvs {

/// How a property's values follow the splitting of edges and faces. Whatever a policy does not
/// mention gets the default value.
enum class SplitPolicy : std::int32_t {
  Default = 0,
  /// As `Interpolate`, and both halves of a face have its value.
  InterpolateAndInherit = 1,
  /// Interpolated along a split edge. The halfedges across a split face copy their corner's value.
  Interpolate = 2,
  /// Copied when an edge is split at one of its ends, and across a split face as by `Interpolate`.
  CopyAtEnds = 3,
  /// Both halves of a halfedge have its value.
  CopyAlongEdge = 4,
};

/// One value for each element of one kind, whatever its type.
class BaseProperty {
 public:
  explicit BaseProperty(SplitPolicy policy) : splitPolicy(policy) {}
  virtual ~BaseProperty() = default;

  virtual std::shared_ptr<BaseProperty> Clone() const = 0;
  virtual void Resize(std::size_t count) = 0;
  virtual void CopyValue(ElementIndex to, ElementIndex from) = 0;
  /// Weight 0 is the value of `a` and 1 that of `b`. Integers and enumerations take the nearer.
  virtual void InterpolateValue(ElementIndex to, ElementIndex a, ElementIndex b, double weight) = 0;

  const SplitPolicy splitPolicy;
};

template <class T>
class Property : public BaseProperty {
 public:
  Property(const T& defaultValue, SplitPolicy policy)
      : BaseProperty(policy), defaultValue_(defaultValue) {}

  T& operator[](ElementIndex index) { return values_[index]; }

  std::shared_ptr<BaseProperty> Clone() const override { return std::make_shared<Property>(*this); }
  void Resize(std::size_t count) override { values_.resize(count, defaultValue_); }
  void CopyValue(ElementIndex to, ElementIndex from) override { values_[to] = values_[from]; }

  void InterpolateValue(ElementIndex to, ElementIndex a, ElementIndex b, double weight) override {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      CopyValue(to, weight <= 0.5 ? a : b);
    } else {
      values_[to] = values_[a] * (1 - weight) + values_[b] * weight;
    }
  }

 private:
  T defaultValue_;
  std::vector<T> values_;
};

/// A handle to a property of a mesh, or to none. It follows the mesh when that is moved; a copy of
/// the mesh has values of its own.
template <class T>
class PropertyMap {
 public:
  PropertyMap() = default;
  /// A handle to none unless the property's values are of type `T`.
  explicit PropertyMap(const std::shared_ptr<BaseProperty>& property)
      : property_(std::dynamic_pointer_cast<Property<T>>(property)) {}

  explicit operator bool() const { return property_ != nullptr; }
  T& operator[](ElementIndex index) const { return (*property_)[index]; }

 private:
  std::shared_ptr<Property<T>> property_;
};

}  // namespace quiltmere::mvs
