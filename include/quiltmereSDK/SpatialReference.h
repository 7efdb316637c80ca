#pragma once

#include <string>

#include <quiltmereSDK/Handle.h>

namespace quiltmere::core {
class SpatialReference;
}

namespace quiltmereSDK {

/// A coordinate reference system. Longitude or easting is always x, whatever order the authority
/// gives. A handle that is not valid answers false and empty texts.
class QUILTMERE_API SpatialReference : public HandleOf<quiltmere::core::SpatialReference> {
 public:
  /// The system of a definition, which is one of:
  ///
  /// - a code such as "EPSG:32632" or "EPSG:4326+5773", WKT, or a PROJ text;
  /// - "ENU:latitude,longitude", in degrees: an east-north-up frame on WGS84, in metres;
  /// - UnknownSRWKT(), or a text that begins with "Local": no known place on the earth.
  ///
  /// Null when it is empty, is not understood, or needs a geoid grid that is not installed.
  static SpatialReference* Create(const std::string& definition);
  /// The definition that stands for an unknown system: "UnKnown".
  static std::string UnknownSRWKT();

  /// The same system made anew. When that fails, the handle is not valid.
  SpatialReference* Clone() const;
  /// Whether the handle holds a system.
  bool IsValid() const;

  /// The definition in the form it was given, WKT or not; "UnKnown" for every unknown system.
  const std::string& GetWKT() const;
  /// The horizontal unit in lower case, such as "meter" or "degree".
  const std::string& GetXYUnit() const;
  /// The vertical unit. The heights of a two-dimensional geographic system are metres, under the
  /// name "unit".
  const std::string& GetZUnit() const;
  /// The name of the projected system, else of the geographic one; empty when it is neither.
  std::string GetProjectionName();

  /// Whether heights are measured in a vertical system, rather than from the ellipsoid.
  bool HasVertCS() const;
  /// Whether the definition is the very text "EPSG:4978".
  bool IsECEF() const;
  /// Whether x and y are longitude and latitude.
  bool IsGeographic() const;
  /// Whether the Y axis runs the other way, which no definition asks for.
  bool IsOppositeY() const;
  /// Whether the system has no known place on the earth.
  bool IsUnknown() const;

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~SpatialReference() override = default;
};

}  // namespace quiltmereSDK
