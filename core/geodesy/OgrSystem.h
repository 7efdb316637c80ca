#pragma once

#include <memory>
#include <mutex>
#include <string>

class OGRSpatialReference;

namespace quiltmere::core {

/// A reference system as GDAL understands it. GDAL's own object is not safe even for concurrent
/// reads, so all that is asked of it is asked once, and threads may share this one.
class OgrSystem {
 public:
  /// Null when the definition is refused (which is logged) or its geoid grid is missing.
  static std::unique_ptr<const OgrSystem> Parse(const std::string& definition);
  ~OgrSystem();

  const std::string& GetDefinition() const { return definition_; }
  const std::string& GetXYUnit() const { return xyUnit_; }
  const std::string& GetZUnit() const { return zUnit_; }
  const std::string& GetProjectionName() const { return projectionName_; }
  bool IsGeographic() const { return isGeographic_; }
  bool HasVertCS() const { return hasVertCS_; }

  /// A copy that has a height axis. Without one, PROJ passes heights through unconverted.
  OGRSpatialReference CopyIn3D() const;
  /// What turns a height in `GetZUnit` into one of `CopyIn3D`.
  double GetHeightFactor() const { return heightFactor_; }

 private:
  explicit OgrSystem(std::string definition);
  bool Import();
  void DescribeHorizontalAxes();
  bool DescribeHeights();

  std::string definition_;
  std::string xyUnit_;
  std::string zUnit_;
  std::string projectionName_;
  bool isGeographic_ = false;
  bool hasVertCS_ = false;
  double heightFactor_ = 1;

  mutable std::mutex ogrMutex_;
  std::unique_ptr<OGRSpatialReference> ogrReference_;
};

}  // namespace quiltmere::core
