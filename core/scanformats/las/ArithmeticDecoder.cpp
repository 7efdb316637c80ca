#include "core/scanformats/las/ArithmeticDecoder.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace quiltmere::core {
namespace {

constexpr std::uint64_t kWindowBytes = 64 * 1024;
constexpr int kScaleBits = 31;
constexpr std::uint32_t kScale = 1U << kScaleBits;
constexpr std::uint32_t kLongestBitPeriod = 64;

std::uint32_t lengthen(std::uint32_t period, std::uint32_t limit) {
  return std::min(5 * period / 4, limit);
}

}  // namespace

void BitModel::Adapt() {
  total_ += period_;
  if (total_ > 1U << kPrecision) {
    total_ = (total_ + 1) / 2;
    zeros_ = (zeros_ + 1) / 2;
    if (zeros_ == total_) ++total_;
  }
  zeroProbability_ = zeros_ * (kScale / total_) >> (kScaleBits - kPrecision);
  untilAdaptation_ = period_ = lengthen(period_, kLongestBitPeriod);
}

void SymbolModel::Start() {
  tallies_.assign(size_, 1);
  bounds_.resize(size_);
  // About one entry for each symbol, up to a limit, and spare ones: rounding lets a position pass
  // 2^15 a little.
  indexShift_ = kPrecision;
  while (indexShift_ > kFinestIndexShift && 1U << (kPrecision - indexShift_) < size_) {
    --indexShift_;
  }
  index_.resize((kHighestPosition >> indexShift_) + 1);
  total_ = size_;
  ComputeBoundaries();
  untilAdaptation_ = period_ = (size_ + 6) / 2;
}

void SymbolModel::Adapt() {
  // Each read of the period has added 1 to one tally.
  total_ += period_;
  if (total_ > 1U << kPrecision) {
    for (std::uint16_t& tally : tallies_) tally = (tally + 1) / 2;
    total_ = std::accumulate(tallies_.begin(), tallies_.end(), 0U);
  }
  ComputeBoundaries();
  untilAdaptation_ = period_ = lengthen(period_, 8 * (size_ + 6));
}

void SymbolModel::ComputeBoundaries() {
  // An entry's symbol is the last one whose share begins by the entry's start. Each symbol marks
  // the first entry that starts in its share, and a later symbol overwrites the mark: without a
  // branch or a read of what was just written, since the shares are random. For the same reason a
  // symbol's bounds are stored whole, once the next symbol's start is known: a read of two halves
  // that were stored apart would wait until both had reached the cache.
  std::array<std::uint16_t, kLongestIndex> lastSymbolAt;
  std::fill_n(lastSymbolAt.begin(), index_.size(), 0);
  const std::uint32_t scale = kScale / total_;
  const std::uint32_t entryMask = (1U << indexShift_) - 1;
  std::uint32_t below = tallies_[0];
  std::uint16_t low = 0;
  for (std::uint32_t symbol = 1; symbol < size_; ++symbol) {
    const auto boundary = static_cast<std::uint16_t>(scale * below >> (kScaleBits - kPrecision));
    bounds_[symbol - 1] = {low, boundary};
    lastSymbolAt[(boundary + entryMask) >> indexShift_] = static_cast<std::uint16_t>(symbol);
    below += tallies_[symbol];
    low = boundary;
  }
  bounds_[size_ - 1] = {low, kBeyondLast};
  std::uint16_t symbol = 0;
  for (std::size_t entry = 0; entry < index_.size(); ++entry) {
    symbol = std::max(symbol, lastSymbolAt[entry]);
    index_[entry] = {bounds_[symbol], symbol};
  }
}

CompressedBytes::Window CompressedBytes::Fetch() {
  if (fetchedUpTo_ >= end_) throwDamage("compressed data ends too soon");
  file_.Read(fetchedUpTo_, std::min(kWindowBytes, end_ - fetchedUpTo_), window_);
  fetchedUpTo_ += window_.size();
  return {window_.data(), window_.data() + window_.size()};
}

ArithmeticDecoder::ArithmeticDecoder(CompressedBytes& bytes) : bytes_(&bytes) {
  for (std::size_t i = 0; i < sizeof position_; ++i) position_ = position_ << 8 | NextByte();
  if (position_ >= range_) throwDamage("compressed data begins with an impossible value");
}

IntegerCorrector::IntegerCorrector(int width, std::size_t contexts)
    : classModels_(contexts, SymbolModel(width + 1)) {
  for (int bits = 1; bits <= std::min(width, kExtremeClass - 1); ++bits) {
    detailModels_.emplace_back(1U << std::min(bits, kMostModelledBits));
  }
}

}  // namespace quiltmere::core
