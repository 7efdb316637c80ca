#pragma once

#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/optional.hpp>
#include <quiltmereSDK/ControlPointCategory.h>
#include <quiltmereSDK/Handle.h>
#include <quiltmereSDK/Measurement.h>

namespace quiltmere::master {
class ControlPoint;
}

namespace quiltmereSDK {

/// A surveyed ground point with its measurements in the photos of a block. It takes part in an
/// adjustment once it is measured in three photos.
class QUILTMERE_API ControlPoint : public HandleOf<quiltmere::master::ControlPoint, NamedHandle> {
 public:
  /// See ControlPointCategory.
  using Category = ControlPointCategory;

  /// A full control point without name, position or measurements, for
  /// AeroTriangulation::AddControlPoint.
  static ControlPoint* Create();

  /// Sets the ID. Adding the point to a block replaces it.
  void SetID(int id);

  /// The surveyed position in the point's own system, longitude or easting first.
  const boost::optional<Eigen::Vector3d>& GetPosition() const;
  /// Sets it.
  void SetPosition(const Eigen::Vector3d& position);
  /// Where the adjustment found the point, in the same system. Until then it is the position that a
  /// document gave, or zero.
  const Eigen::Vector3d& GetEstimatePosition() const;

  /// The definition of the point's system, in any form that SpatialReference::Create takes.
  const std::string& GetSRSWKT() const;
  /// Declares that system; the position is not converted.
  void SetSRSWKT(const std::string& srs);

  /// The precision of the position on the map, in metres: 0.01 at first.
  double GetHorizontalPrecision() const;
  /// Sets it. A value below 0.0001 becomes 0.01.
  void SetHorizontalPrecision(double value);
  /// The precision of the height, in metres: 0.01 at first.
  double GetVerticalPrecision() const;
  /// Sets it. A value below 0.0001 becomes 0.01.
  void SetVerticalPrecision(double value);

  /// Whether the point only measures the adjustment's error, and does not constrain it.
  bool IsCheckPoint() const;
  /// Makes the point a check point, or a control point again.
  void SetCheckPoint(bool checkPoint);
  /// Which of its coordinates constrain the adjustment.
  Category GetCategory();
  /// Sets that.
  void SetCategory(Category category);

  /// Copies of the measurements, in order.
  std::vector<Measurement> GetMeasurements();
  /// Replaces all measurements.
  void SetMeasurements(const std::vector<Measurement>& measurements);

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~ControlPoint() override = default;
};

}  // namespace quiltmereSDK
