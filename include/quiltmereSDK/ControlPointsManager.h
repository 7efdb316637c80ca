#pragma once

#include <string>
#include <vector>

#include <quiltmereSDK/ControlPoint.h>
#include <quiltmereSDK/Handle.h>

namespace quiltmere::master {
class ControlPoints;
}

namespace quiltmereSDK {

/// Reads control points for the block whose AeroTriangulation::GetControlPointsManager gave it.
class QUILTMERE_API ControlPointsManager : public HandleOf<quiltmere::master::ControlPoints> {
 public:
  /// Appends the points of an XML document to `points`. They are not added to the block.
  ///
  /// ```xml
  /// <ControlPointsData>
  ///   <SpatialReferenceSystems>
  ///     <SRS><ID>0</ID><Name>UTM</Name><Definition>EPSG:32632</Definition></SRS>
  ///   </SpatialReferenceSystems>
  ///   <ControlPoints>
  ///     <ControlPoint>
  ///       <ID>1</ID><SRSID>0</SRSID><Name>P1</Name><Category>Full</Category>
  ///       <Position><x>342369.4</x><y>4984896.2</y><z>300</z></Position>
  ///       <Measurement>
  ///         <PhotoID>0</PhotoID><ImagePath>north/0007.jpg</ImagePath><x>812.5</x><y>96</y>
  ///       </Measurement>
  ///     </ControlPoint>
  ///   </ControlPoints>
  /// </ControlPointsData>
  /// ```
  ///
  /// A point may also have "Horizontal_Accuracy" and "Vertical_Accuracy", which are otherwise 0.01,
  /// and "CheckPoint". A measurement belongs to the block's photo with that path, written with
  /// either separator, or else to the only photo with that file name less its extension. Without
  /// such a photo it is dropped.
  ///
  /// False, with `points` untouched, for a document that is malformed or lacks a value. False too
  /// at the first point whose system is not understood; those before it stay appended.
  bool ParseControlPoints(const std::wstring& file, std::vector<SmartPtr<ControlPoint>>& points);

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~ControlPointsManager() override = default;
};

}  // namespace quiltmereSDK
