/*
 * Restores LAS records from compressed chunks, batch by batch. A call either decodes a run of
 * whole chunks in parallel, each straight into its place in the batch, or carries on with one
 * chunk whose decoder is kept between calls. A streamed chunk has to be finished before whole
 * chunks are tried again, since records come out in file order. The count of points left ends the
 * reading.
 */
#include "core/scanformats/las/LazDecoder.h"

#include <algorithm>

#include "foundation/Parallel.h"

namespace quiltmere::core {
namespace {

/// Each extra byte has a model of its own, so longer records take too much memory on many threads.
constexpr std::size_t kLongestParallelRecord = 1024;

}  // namespace

// Decodes one chunk, at once or over several calls. The order of the members matters, as later
// ones are built from earlier ones: the stream starts where the plain first record ends, and that
// record seeds the item decoders.
class LazDecoder::ChunkDecoder {
 public:
  ChunkDecoder(const LazDecoder& owner, const LazChunk& chunk)
      : chunk_(chunk),
        endIsExact_(owner.HasTable()),
        first_(owner.file_.Read(chunk.begin, owner.recordLength_)),
        bytes_(owner.file_, chunk.begin + first_.size(), chunk.end),
        stream_(bytes_),
        records_(makeRecordDecoder(owner.layout_.items, first_.data())) {}

  std::uint64_t PointsLeft() const { return chunk_.pointCount - decoded_; }
  std::uint64_t GetOffset() const { return stream_.GetOffset(); }

  // `count` must not exceed PointsLeft(), which would wrap round.
  void Decode(char* records, std::uint64_t count) {
    if (count > 0 && decoded_ == 0) {
      std::copy(first_.begin(), first_.end(), records);
      records += first_.size();
      --count;
      ++decoded_;
    }
    records_->Decode(stream_, records, count);
    decoded_ += count;
    // The format has no checksum: this is where most damage shows.
    if (PointsLeft() == 0 && endIsExact_ && GetOffset() != chunk_.end) {
      throwDamage("the compressed chunk at ", chunk_.begin, " is damaged");
    }
  }

 private:
  LazChunk chunk_;
  bool endIsExact_;
  std::string first_;
  CompressedBytes bytes_;
  ArithmeticDecoder stream_;
  std::unique_ptr<LazRecordDecoder> records_;
  std::uint64_t decoded_ = 0;
};

LazDecoder::LazDecoder(ScanFile& file, const LasHeader& header, LazLayout layout,
                       std::uint64_t batchPoints)
    : file_(file),
      layout_(std::move(layout)),
      recordLength_(header.recordLength),
      batchPoints_(batchPoints),
      pointsLeft_(header.pointCount),
      nextOffset_(layout_.firstChunkOffset) {}

LazDecoder::~LazDecoder() = default;

void LazDecoder::ReadRecords(std::string& records) {
  if (pointsLeft_ == 0) return records.clear();
  if (streamed_ || !DecodeWholeChunks(records)) StreamChunk(records);
  pointsLeft_ -= records.size() / recordLength_;
}

/// False when not even one can be taken whole.
bool LazDecoder::DecodeWholeChunks(std::string& records) {
  if (recordLength_ > kLongestParallelRecord) return false;
  const std::size_t first = nextChunk_;
  std::vector<std::uint64_t> pointsBefore;
  std::uint64_t points = 0;
  for (; nextChunk_ < layout_.chunks.size(); ++nextChunk_) {
    const std::uint64_t count = layout_.chunks[nextChunk_].pointCount;
    // With batches of 100,000 points and chunks of 50,000, 50,000 and 20,000, the first two go to
    // points 0 and 50,000, and the third waits for the next batch.
    if (points + count > batchPoints_) break;
    pointsBefore.push_back(points);
    points += count;
  }
  // Listed chunks have points, so nextChunk_ hasn't moved and StreamChunk takes the same chunk.
  if (points == 0) return false;

  records.resize(points * recordLength_);
  parallelFor(pointsBefore.size(), [&](std::size_t i) {
    const LazChunk& chunk = layout_.chunks[first + i];
    ChunkDecoder(*this, chunk).Decode(&records[pointsBefore[i] * recordLength_], chunk.pointCount);
  });
  return true;
}

void LazDecoder::StreamChunk(std::string& records) {
  if (!streamed_) {
    const LazChunk chunk = HasTable() ? layout_.chunks[nextChunk_++]
                                      : LazChunk{nextOffset_, file_.Size(),
                                                 std::min(layout_.pointsPerChunk, pointsLeft_)};
    streamed_ = std::make_unique<ChunkDecoder>(*this, chunk);
  }
  const std::uint64_t count = std::min(streamed_->PointsLeft(), batchPoints_);
  records.resize(count * recordLength_);
  streamed_->Decode(records.data(), count);
  if (streamed_->PointsLeft() > 0) return;
  // Without a table the next chunk begins where this stream stopped, so the offset is saved before
  // the decoder goes.
  nextOffset_ = streamed_->GetOffset();
  streamed_.reset();
}

}  // namespace quiltmere::core
