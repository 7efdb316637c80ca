#include "foundation/ply/PlyType.h"

#include <cstring>
#include <iterator>
#include <type_traits>

#include "foundation/text/Numbers.h"

namespace quiltmere {
namespace {

template <class Number>
void store(void* destination, double value) {
  Number number;
  if constexpr (std::is_integral_v<Number>) {
    number = static_cast<Number>(truncateTo<std::int64_t>(value).value_or(0));
  } else {
    number = static_cast<Number>(value);
  }
  std::memcpy(destination, &number, sizeof number);
}

struct TypeInfo {
  std::string_view name;
  std::string_view olderName;
  std::size_t size;
  void (*store)(void*, double);
};

template <class Number>
constexpr TypeInfo describe(std::string_view name, std::string_view olderName) {
  return {name, olderName, sizeof(Number), store<Number>};
}

/// In the order of `PlyType`.
constexpr TypeInfo kTypes[] = {
    {"", "", 0, [](void*, double) {}},         describe<std::int8_t>("int8", "char"),
    describe<std::int16_t>("int16", "short"),  describe<std::int32_t>("int32", "int"),
    describe<std::uint8_t>("uint8", "uchar"),  describe<std::uint16_t>("uint16", "ushort"),
    describe<std::uint32_t>("uint32", "uint"), describe<float>("float32", "float"),
    describe<double>("float64", "double"),
};

const TypeInfo& infoOf(PlyType type) {
  const auto index = static_cast<std::size_t>(type);
  return kTypes[index < std::size(kTypes) ? index : 0];
}

}  // namespace

PlyType plyTypeFromName(std::string_view name) {
  for (const TypeInfo& info : kTypes) {
    if (name == info.name || name == info.olderName) return static_cast<PlyType>(&info - kTypes);
  }
  return PlyType::Unknown;
}

std::string_view plyTypeName(PlyType type) { return infoOf(type).name; }

std::size_t plyTypeSize(PlyType type) { return infoOf(type).size; }

void storePlyValue(void* destination, PlyType type, double value) {
  infoOf(type).store(destination, value);
}

double convertPlyValue(double value, PlyType type) {
  char stored[sizeof(double)] = {};
  storePlyValue(stored, type, value);
  return loadPlyValue(stored, type);
}

}  // namespace quiltmere
