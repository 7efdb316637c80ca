#pragma once

#include <cstdint>
#include <string>

#include <quiltmereSDK/ControlPointCategory.h>

#include "core/geodesy/SpatialReference.h"
#include "master/project/TiePoint.h"

namespace quiltmere::master {

/// A tie point whose position was surveyed, in a reference system of its own.
class ControlPoint : public TiePoint {
 public:
  using Category = quiltmereSDK::ControlPointCategory;

  /// In metres. A setter takes the default, with an INFO line, for a value below the finest.
  static constexpr double kDefaultPrecision = 0.01;
  static constexpr double kFinestPrecision = 0.0001;

  static ControlPoint* Create() { return new ControlPoint; }

  KernelType GetKernelType() const override { return KernelType::ControlPoint; }

  /// The point's system, by its key in the registry and by its definition. Neither setter changes
  /// the other value.
  std::uint64_t GetSRSId() const { return srsId_; }
  void SetSRSId(std::uint64_t key) { srsId_ = key; }
  const std::string& GetSRSWKT() const { return srsWkt_; }
  void SetSRSWKT(const std::string& definition) { srsWkt_ = definition; }

  double GetVerticalPrecision() const { return verticalPrecision_; }
  void SetVerticalPrecision(double precision);
  double GetHorizontalPrecision() const { return horizontalPrecision_; }
  void SetHorizontalPrecision(double precision);

  /// Where the adjustment found the point, in the point's system.
  const Eigen::Vector3d& GetEstimatePosition() const { return estimatePosition_; }
  void SetEstimatePosition(const Eigen::Vector3d& position) { estimatePosition_ = position; }

  Category GetCategory() const { return category_; }
  void SetCategory(Category category) { category_ = category; }

 private:
  friend void readControlPoint(const Tree& node, ControlPoint& point);
  friend void writeControlPoint(Tree& node, const ControlPoint& point);

  ControlPoint() = default;

  template <class Fields, class Self>
  static void ListFields(Fields& fields, Self& point);

  std::uint64_t srsId_ = core::SpatialReference::kNoKey;
  std::string srsWkt_;
  double verticalPrecision_ = kDefaultPrecision;
  double horizontalPrecision_ = kDefaultPrecision;
  Eigen::Vector3d estimatePosition_ = Eigen::Vector3d::Zero();
  Category category_ = Category::Full;
};

/// "Full", "Horizontal" or "Vertical"; empty for any other value.
std::string categoryName(ControlPoint::Category category);

/// Precisions are taken as they are written, however fine.
void readControlPoint(const Tree& node, ControlPoint& point);
void writeControlPoint(Tree& node, const ControlPoint& point);

}  // namespace quiltmere::master
