#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <Eigen/Core>
#include <quiltmereSDK/BoundingBox.h>

namespace quiltmere::core {

class ScanFile;

/// Formats 0 to 5 are these parts, those that a format has, in this order. Extra bytes may follow.
namespace las {
constexpr int kLastPointFormat = 5;
constexpr std::size_t kCoreBytes = 20;
constexpr std::size_t kTimeBytes = 8;
constexpr std::size_t kColorBytes = 6;
constexpr std::size_t kWavePacketBytes = 29;
}  // namespace las

struct LasHeader {
  bool HasTime() const { return pointFormat != 0 && pointFormat != 2; }
  bool HasColor() const { return pointFormat == 2 || pointFormat == 3 || pointFormat == 5; }
  bool HasWavePacket() const { return pointFormat == 4 || pointFormat == 5; }
  /// The length of a record without extra bytes.
  std::size_t BaseRecordLength() const;

  int pointFormat = 0;
  std::size_t recordLength = 0;
  std::uint64_t pointCount = 0;
  std::uint64_t pointDataOffset = 0;
  /// Whether times are standard GPS time less 10^9 seconds, rather than seconds of the week.
  bool adjustedGpsTime = false;
  /// A position is its stored integers times `scale`, plus `offset`.
  Eigen::Vector3d scale;
  Eigen::Vector3d offset;
  /// As the writer states it.
  quiltmereSDK::BoundingBox3D box;
  /// The payload of the record that describes the compression; none in an uncompressed file.
  std::optional<std::string> compression;
};

/// Throws when the header or its variable-length records are damaged.
LasHeader readLasHeader(ScanFile& file);

}  // namespace quiltmere::core
