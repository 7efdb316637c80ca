#pragma once

#include <cstdint>
#include <vector>

#include "core/scanformats/las/LasHeader.h"
#include "core/scanformats/las/LazItem.h"

namespace quiltmere::core {

/// Points that are compressed together: one plain record, and a stream with the others.
struct LazChunk {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::uint64_t pointCount = 0;
};

/// How the points of a LAZ file are stored, and where.
struct LazLayout {
  /// False when the file has plain records after all.
  bool compressed = false;
  std::vector<LazItem> items;
  /// The chunks that have points. Empty when the file has no usable table: its chunks are then
  /// found one after the other, by the two members below.
  std::vector<LazChunk> chunks;
  std::uint64_t firstChunkOffset = 0;
  std::uint64_t pointsPerChunk = 0;
};

/// For a header that has a `compression`. Throws when the points cannot be decoded.
LazLayout readLazLayout(ScanFile& file, const LasHeader& header);

}  // namespace quiltmere::core
