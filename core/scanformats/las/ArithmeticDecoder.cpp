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
constexpr int kMostRawBitsAtOnce = 19;
constexpr int kMostModelledBits = 8;
/// The class whose only difference is the lowest 32-bit integer.
constexpr int kExtremeClass = 32;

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
  std::uint16_t symbol = 0;
  for (std::size_t entry = 0; entry < index_.size(); ++entry) {
    while (boundaries_[symbol + 1] <= entry << indexShift_) ++symbol;
    index_[entry] = symbol;
  }
}

ArithmeticDecoder::ArithmeticDecoder(ScanFile& file, std::uint64_t begin, std::uint64_t end)
    : file_(file), fetchedUpTo_(begin), end_(end) {
  for (std::size_t i = 0; i < sizeof position_; ++i) position_ = position_ << 8 | NextByte();
  if (position_ >= range_) throwDamage("compressed data begins with an impossible value");
}

void ArithmeticDecoder::Fetch() {
  if (fetchedUpTo_ >= end_) throwDamage("compressed data ends too soon");
  file_.Read(fetchedUpTo_, std::min(kWindowBytes, end_ - fetchedUpTo_), window_);
  fetchedUpTo_ += window_.size();
  next_ = window_.data();
  windowEnd_ = next_ + window_.size();
}

std::uint32_t ArithmeticDecoder::ReadRaw(int bits) {
  if (bits > kMostRawBitsAtOnce) {
    const std::uint32_t low = ReadRaw(16);
    return ReadRaw(bits - 16) << 16 | low;
  }
  range_ >>= bits;
  const std::uint32_t value = position_ / range_;
  if (value >> bits != 0) throwDamage("compressed data holds an impossible value");
  position_ -= value * range_;
  Refill();
  return value;
}

std::uint64_t ArithmeticDecoder::ReadRaw64() {
  const std::uint64_t low = ReadRaw(32);
  return std::uint64_t{ReadRaw(32)} << 32 | low;
}

IntegerCorrector::IntegerCorrector(int width, std::size_t contexts)
    : classModels_(contexts, SymbolModel(width + 1)) {
  for (int bits = 1; bits <= std::min(width, kExtremeClass - 1); ++bits) {
    detailModels_.emplace_back(1U << std::min(bits, kMostModelledBits));
  }
}

std::uint32_t IntegerCorrector::ReadDifference(ArithmeticDecoder& decoder) {
  const int bits = static_cast<int>(lastClass_);
  if (bits == 0) return decoder.ReadBit(smallModel_);
  if (bits == kExtremeClass) return 1U << 31;

  std::uint32_t code = decoder.ReadSymbol(detailModels_[bits - 1]);
  if (const int rawBits = bits - kMostModelledBits; rawBits > 0) {
    code = code << rawBits | decoder.ReadRaw(rawBits);
  }
  // The upper half of a class's codes are its positive differences.
  return code >= 1U << (bits - 1) ? code + 1 : code - ((1U << bits) - 1);
}

}  // namespace quiltmere::core
