#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/scanformats/las/LazLayout.h"

namespace quiltmere::core {

/// Turns the chunks of a LAZ file back into LAS records. Chunks that the table lists, and that fit
/// a batch together, are decoded in parallel; any other is streamed, so that memory never depends
/// on a count that the file claims.
class LazDecoder {
 public:
  /// The file must outlive the decoder.
  LazDecoder(ScanFile& file, const LasHeader& header, LazLayout layout, std::uint64_t batchPoints);
  ~LazDecoder();

  /// Replaces `records` by the next batch, or by none at the end. Throws on damage.
  void ReadRecords(std::string& records);

 private:
  class ChunkDecoder;

  bool HasTable() const { return !layout_.chunks.empty(); }
  bool DecodeWholeChunks(std::string& records);
  void StreamChunk(std::string& records);

  ScanFile& file_;
  LazLayout layout_;
  std::size_t recordLength_;
  std::uint64_t batchPoints_;
  std::uint64_t pointsLeft_;
  /// Where to go on, with a table and without one.
  std::size_t nextChunk_ = 0;
  std::uint64_t nextOffset_;
  std::unique_ptr<ChunkDecoder> streamed_;
};

}  // namespace quiltmere::core
