#pragma once

#include <string>

#include <quiltmereSDK/Polygon2D.h>
#include <quiltmereSDK/SmartReferenced.h>

namespace quiltmereSDK {

/// A named area in a reconstruction's reference system. It is plain data: the reconstruction takes
/// a copy in Reconstruction::SetReconstructionRestrictions.
class QUILTMERE_API ReconstructionRestriction : public SmartReferenced {
 public:
  /// A restriction with no name and an empty polygon.
  static ReconstructionRestriction* Create();
  /// Copies the name and the polygon.
  ReconstructionRestriction(const ReconstructionRestriction& other) = default;
  /// Copies the name and the polygon.
  ReconstructionRestriction& operator=(const ReconstructionRestriction& other) = default;

  /// The name, which no other restriction of the reconstruction may have.
  const std::wstring& GetName() const { return name_; }
  /// Replaces the name.
  void SetName(const std::wstring& name);

  /// The area, to be edited in place.
  Polygon2D& GetPolygon() { return polygon_; }
  /// The area.
  const Polygon2D& GetPolygon() const { return polygon_; }

 protected:
  ReconstructionRestriction() = default;
  /// A restriction is released through its count.
  ~ReconstructionRestriction() override;

 private:
  Polygon2D polygon_;
  std::wstring name_;
};

}  // namespace quiltmereSDK
