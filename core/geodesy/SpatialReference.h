#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <Eigen/Core>
#include <boost/optional.hpp>

#include "General/Common/RefPtr.h"
#include "General/Common/Referenced.h"
#include "core/geodesy/Pose.h"

namespace quiltmere::core {

class OgrSystem;

/// Earth-centred, earth-fixed coordinates on WGS84.
constexpr char kEcefDefinition[] = "EPSG:4978";
/// Longitude and latitude in degrees, and the height above the ellipsoid.
constexpr char kWgs84Definition[] = "WGS84";

/// The latitude and the longitude in the definition of an ENU frame; none for other definitions.
boost::optional<Eigen::Vector2d> parseENUDefinition(const std::string& definition);

/// A coordinate reference system. It never changes, and any number of threads may use it.
///
/// Its definition is one of:
/// - "ENU:latitude,longitude" (degrees): an east-north-up frame on the WGS84 ellipsoid, in metres;
/// - "UnKnown", or a text that begins with "Local": coordinates with no known place on the earth;
/// - a code, WKT or PROJ text that GDAL accepts, unless it leads to a file or a URL.
///
/// Longitude or easting is always x, whatever order the authority gives.
class SpatialReference : public Referenced {
 public:
  /// The key of a reference that is not in the registry.
  static constexpr std::uint64_t kNoKey = ~std::uint64_t{0};

  /// A new reference outside the registry; `SpatialReferenceManager::GetOrCreate` shares them.
  /// Null when the definition is empty, is not understood (which is logged), or measures heights
  /// from a geoid whose grid is not installed.
  static SpatialReference* Create(const std::wstring& name, const std::string& definition);

  /// The definition that stands for an unknown system.
  static std::string UnknownSRWKT() { return "UnKnown"; }

  ~SpatialReference() override;

  /// A new reference with this name and definition, outside the registry.
  SpatialReference* Clone() const { return Create(name_, definition_); }

  /// The id by which documents refer to this reference, or `kNoKey`.
  std::uint64_t GetKey() const { return key_; }
  const std::wstring& GetName() const { return name_; }

  /// The definition in the form it was given, WKT or not, without blanks and line ends around it;
  /// "UnKnown" for every unknown system.
  const std::string& GetWKT() const { return definition_; }
  /// The very text this was made from. Files that hold keys must store this one, since the key is
  /// its hash.
  const std::string& GetGivenDefinition() const { return givenDefinition_; }

  /// Unit names in lower case, such as "meter", "degree" and "us survey foot". The heights of a
  /// two-dimensional geographic system are metres, under the name "unit".
  const std::string& GetXYUnit() const;
  const std::string& GetZUnit() const;

  /// The name of the projected system, else of the geographic one; empty when it is neither.
  std::string GetProjectionName() const;

  bool IsUnknown() const;
  /// True for the text "EPSG:4978" alone, not for other ways to write that system.
  bool IsECEF() const;
  bool IsGeographic() const;
  /// Whether heights are measured in a vertical system, rather than from the ellipsoid.
  bool HasVertCS() const;
  /// Whether the Y axis runs the other way, which no definition can ask for.
  bool IsOppositeY() const { return false; }

  /// Convert one point; none when that fails. An unknown system gives the point back. For many
  /// points, keep an `SRSTransformation`. The reference must be held by a `RefPtr`.
  boost::optional<Eigen::Vector3d> FromECEF(const Eigen::Vector3d& ecef) const;
  boost::optional<Eigen::Vector3d> ToECEF(const Eigen::Vector3d& point) const;

 private:
  friend class SpatialReferenceManager;
  friend class SRSTransformation;

  SpatialReference(std::wstring name, const std::string& definition);
  bool Initialize();

  std::uint64_t key_ = kNoKey;
  std::wstring name_;
  std::string givenDefinition_;
  std::string definition_;
  // Exactly one of these two is set.
  std::unique_ptr<const OgrSystem> ogrSystem_;
  boost::optional<Pose> enuToEcef_;
};

/// The unit direction, in ECEF, of the reference's +Z axis at an ECEF point; none when the point
/// cannot be converted.
boost::optional<Eigen::Vector3d> upDirectionInECEF(const SpatialReference* reference,
                                                   const Eigen::Vector3d& ecef);

}  // namespace quiltmere::core
