#include "core/scanformats/las/ArithmeticDecoder.h"

#include <algorithm>
#include <limits>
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
  boundaries_.assign(size_ + 1, std::numeric_limits<std::uint16_t>::max());
  // About one entry for each symbol, and spare ones: rounding lets a position pass 2^15 a little.
  constexpr std::uint32_t kHighestPosition = 32831;
  indexShift_ = kPrecision;
  while (1U << (kPrecision - indexShift_) < size_) --indexShift_;
  index_.resize((kHighestPosition >> indexShift_) + 1);
  ComputeBoundaries(size_);
  untilAdaptation_ = period_ = (size_ + 6) / 2;
}

void SymbolModel::Adapt() {
  const auto sum = [this] { return std::accumulate(tallies_.begin(), tallies_.end(), 0U); };
  std::uint32_t total = sum();
  if (total > 1U << kPrecision) {
    for (std::uint16_t& tally : tallies_) tally = (tally + 1) / 2;
    total = sum();
  }
  ComputeBoundaries(total);
  untilAdaptation_ = period_ = lengthen(period_, 8 * (size_ + 6));
}

void SymbolModel::ComputeBoundaries(std::uint32_t total) {
  const std::uint32_t scale = kScale / total;
  std::uint32_t below = 0;
  for (std::uint32_t symbol = 0; symbol < size_; ++symbol) {
    boundaries_[symbol] = scale * below >> (kScaleBits - kPrecision);
    below += tallies_[symbol];
  }
  // An entry's symbol is the number of shares after the first that begin by its start: each is
  // counted from its first entry on. Without branches, since these counts are random.
  const std::uint32_t entryMask = (1U << indexShift_) - 1;
  std::fill(index_.begin(), index_.end(), 0);
  for (std::uint32_t symbol = 1; symbol < size_; ++symbol) {
    ++index_[(boundaries_[symbol] + entryMask) >> indexShift_];
  }
  std::partial_sum(index_.begin(), index_.end(), index_.begin());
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
