#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/scanformats/ScanFile.h"
#include "core/scanformats/las/LasHeader.h"

namespace quiltmere::core {

class LazDecoder;

/// What the point format lacks is 0.
struct LasPoint {
  Eigen::Vector3d position;
  std::uint16_t intensity = 0;
  double time = 0;
  std::array<std::uint16_t, 3> color = {};
};

/// Reads the points of a LAS or LAZ file, batch by batch: point formats 0 to 5, under any header
/// from version 1.0 to 1.4. Every failure has written an ERROR line.
class LasReader {
 public:
  static constexpr std::size_t kDefaultBatchBytes = 16 << 20;

  /// Null for a file that is damaged or has a later point format. A batch is at most `batchBytes`
  /// of records, or one record.
  static std::unique_ptr<LasReader> Open(const Path& path,
                                         std::size_t batchBytes = kDefaultBatchBytes);
  ~LasReader();

  const LasHeader& GetHeader() const { return header_; }
  /// How many points to make room for. A compressed file's count is only a claim, so this is no
  /// more than its size makes likely.
  std::uint64_t GetPlausiblePointCount() const;

  /// Replaces `records` by the next uncompressed records, or by none at the end of the file. Damage
  /// may show only some batches later: trust no point before the end has been reached.
  bool ReadRecords(std::string& records);

  /// The point in one of those records.
  LasPoint Decode(const char* record) const;

 private:
  explicit LasReader(const Path& path);
  void PrepareForPoints(std::size_t batchBytes);
  void ReadPlainRecords(std::string& records);

  ScanFile file_;
  LasHeader header_;
  std::uint64_t batchPoints_ = 0;
  /// Null for plain records.
  std::unique_ptr<LazDecoder> decoder_;
  std::uint64_t plainRecordsRead_ = 0;
};

}  // namespace quiltmere::core
