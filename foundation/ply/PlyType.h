#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The number types of PLY files. A double holds a value of any of them exactly, so that is how
// values travel between types.

namespace quiltmere {

enum class PlyType : std::int32_t {
  /// A name that is not known; such values are neither read, written nor converted.
  Unknown = 0,
  Int8 = 1,
  Int16 = 2,
  Int32 = 3,
  UInt8 = 4,
  UInt16 = 5,
  UInt32 = 6,
  Float32 = 7,
  Float64 = 8,
};

/// Takes both the sized names ("uint8") and the older ones ("uchar").
PlyType plyTypeFromName(std::string_view name);
/// The sized name; empty for an unknown type.
std::string_view plyTypeName(PlyType type);
/// In bytes; 0 for an unknown type.
std::size_t plyTypeSize(PlyType type);

/// The value at `source`, which is in the machine's byte order; 0 for an unknown type. Inline,
/// since files hold millions of them.
inline double loadPlyValue(const void* source, PlyType type) {
  const auto load = [source](auto number) -> double {
    std::memcpy(&number, source, sizeof number);
    return number;
  };
  switch (type) {
    case PlyType::Int8:
      return load(std::int8_t{});
    case PlyType::Int16:
      return load(std::int16_t{});
    case PlyType::Int32:
      return load(std::int32_t{});
    case PlyType::UInt8:
      return load(std::uint8_t{});
    case PlyType::UInt16:
      return load(std::uint16_t{});
    case PlyType::UInt32:
      return load(std::uint32_t{});
    case PlyType::Float32:
      return load(float{});
    case PlyType::Float64:
      return load(double{});
    case PlyType::Unknown:
      break;
  }
  return 0;
}

/// Stores a value in the machine's byte order. An integer type drops the fraction and keeps the low
/// bits; NaN and values beyond 64 bits become 0 there.
void storePlyValue(void* destination, PlyType type, double value);

/// The value as it reads after being stored as `type`.
double convertPlyValue(double value, PlyType type);

}  // namespace quiltmere
