#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ply/PlyType.h"

namespace quiltmere {

enum class PlyFormat : std::int32_t {
  None = 0,
  Ascii = 1,
  BinaryBigEndian = 2,
  BinaryLittleEndian = 3,
};

enum class PlyPropertyKind : std::int32_t { Scalar = 0, List = 1, String = 2 };

/// One value, or one list of values, of every item of an element. "External" types are those in the
/// file; "internal" types and offsets describe the caller's record in memory.
struct PlyProperty {
  /// Properties whose types are the same in the file and in memory.
  static PlyProperty Scalar(std::string name, PlyType type);
  static PlyProperty List(std::string name, PlyType countType, PlyType itemType);

  std::string name;
  PlyType externalType = PlyType::Unknown;
  PlyType internalType = PlyType::Unknown;
  std::int32_t offset = 0;
  PlyPropertyKind kind = PlyPropertyKind::Scalar;
  PlyType countExternalType = PlyType::Unknown;
  PlyType countInternalType = PlyType::Unknown;
  std::int32_t countOffset = 0;
};

struct PlyElement {
  std::string name;
  /// The number of items. A file may claim more than it holds: never allocate by this alone.
  std::int32_t count = 0;
  std::vector<PlyProperty> properties;
  /// For each property, whether the caller wants it.
  std::vector<bool> storeFlags;
};

struct PlyHeader {
  PlyFormat format = PlyFormat::None;
  float version = 1.0F;
  std::vector<PlyElement> elements;
  std::vector<std::string> comments;
  std::vector<std::string> objInfo;
};

/// Leaves the stream at the first byte after the "end_header" line. A text that ends before that
/// line is accepted as far as it goes. Words that do not belong are named on standard output.
std::optional<PlyHeader> readPlyHeader(std::istream& in);

void writePlyHeader(std::ostream& out, const PlyHeader& header);

}  // namespace quiltmere
