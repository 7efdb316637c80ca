#pragma once

#include <cstddef>
#include <vector>

#include <Eigen/Core>
#include <boost/optional.hpp>
#include <quiltmereSDK/Measurement.h>

#include "foundation/text/TreeValues.h"
#include "master/KernelBase.h"

namespace quiltmere {
namespace master {

using quiltmereSDK::Measurement;

/// A point that the user has marked in several photos.
class TiePoint : public KernelBaseRef {
 public:
  /// With fewer, a point takes no part in an adjustment.
  static constexpr std::size_t kMinMeasurements = 3;

  KernelType GetKernelType() const override { return KernelType::TiePoint; }

  /// In the block's frame; that of a control point is in the point's own system.
  const boost::optional<Eigen::Vector3d>& GetPosition() const { return position_; }
  void SetPosition(const boost::optional<Eigen::Vector3d>& position) { position_ = position; }

  /// A check point measures the adjustment's error and does not constrain it.
  bool IsCheckPoint() const { return checkPoint_; }
  void SetCheckPoint(bool checkPoint) { checkPoint_ = checkPoint; }

  const std::vector<Measurement>& GetMeasurements() const { return measurements_; }
  void SetMeasurements(std::vector<Measurement> measurements) {
    measurements_ = std::move(measurements);
  }

 protected:
  boost::optional<Eigen::Vector3d> position_;
  bool checkPoint_ = false;
  std::vector<Measurement> measurements_;

 private:
  friend void readTiePoint(const Tree& node, TiePoint& point);
  friend void writeTiePoint(Tree& node, const TiePoint& point);

  template <class Fields, class Self>
  static void ListFields(Fields& fields, Self& point);
};

void readTiePoint(const Tree& node, TiePoint& point);
void writeTiePoint(Tree& node, const TiePoint& point);

/// False for a measurement that lacks its photo or its position, and so says nothing.
bool readMeasurement(const Tree& node, Measurement& measurement);
void writeMeasurement(Tree& node, const Measurement& measurement);

}  // namespace master

template <>
struct TreeForm<master::Measurement>
    : TreeFormOf<master::readMeasurement, master::writeMeasurement> {};

}  // namespace quiltmere
