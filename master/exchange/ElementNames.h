#pragma once

#include <cstdint>
#include <string_view>

namespace quiltmere::master::BlocksExchange {

// Every element that a record reads, each under its name in the document.
// clang-format off
#define QUILTMERE_EXCHANGE_ELEMENTS(X) \
  X(BlocksExchange) X(SpatialReferenceSystems) X(SRS) X(Block) X(Photogroups) X(Photogroup) \
  X(Photo) X(Pose) X(AT) X(Navigation) X(Metadata) X(ExifData) X(ControlPoints) X(ControlPoint) \
  X(TiePoints) X(TiePoint) X(Position) X(Measurement) X(Color) X(BaseImagePath) X(Id) X(Name) \
  X(Description) X(SRSId) X(Definition) X(Type) X(PhotoDownsamplingRate) \
  X(MinimumViewingDistance) X(MaximumViewingDistance) X(CameraModelType) X(CameraOrientation) \
  X(FocalLength) X(FocalLengthPixels) X(SensorSize) X(PixelSize) X(AspectRatio) X(Skew) \
  X(ImageDimensions) X(Width) X(Height) X(PrincipalPoint) X(Distortion) X(K1) X(K2) X(K3) X(P1) \
  X(P2) X(ImagePath) X(Component) X(NearDepth) X(MedianDepth) X(FarDepth) X(Category) \
  X(CheckPoint) X(HorizontalAccuracy) X(VerticalAccuracy) X(PhotoId) X(x) X(y) X(z) X(xmm) \
  X(ymm) X(Center) X(Rotation) X(M_00) X(M_01) X(M_02) X(M_10) X(M_11) X(M_12) X(M_20) X(M_21) \
  X(M_22) X(Omega) X(Phi) X(Kappa) X(Heading) X(Yaw) X(Pitch) X(Roll) X(FocalLength35mmEq) \
  X(Make) X(Model) X(GPS) X(Latitude) X(Longitude) X(Altitude) X(PixelDimensions) \
  X(YawPitchRoll) X(Red) X(Green) X(Blue)
// clang-format on

/// An element's name, found once when the element starts, so that records are filled by
/// comparing numbers. Any other name is `Unknown`.
enum class Element : std::uint8_t {
  Unknown,
#define QUILTMERE_EXCHANGE_ELEMENT(name) name,
  QUILTMERE_EXCHANGE_ELEMENTS(QUILTMERE_EXCHANGE_ELEMENT)
#undef QUILTMERE_EXCHANGE_ELEMENT
};

/// The element of that name, in any case of its letters.
Element elementNamed(std::u16string_view name);

/// The name as documents usually spell it; empty for `Unknown`.
std::string_view nameOf(Element element);

}  // namespace quiltmere::master::BlocksExchange
