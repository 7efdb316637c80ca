#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace quiltmere {
namespace detail {

template <class Iterator>
double selectInPlace(Iterator first, Iterator last, std::ptrdiff_t index) {
  if (first == last) throw std::invalid_argument("order statistic of an empty range");
  std::nth_element(first, first + index, last);
  return first[index];
}

}  // namespace detail

/// The middle value, or for an even count the upper of the two middle ones. Reorders the range;
/// throws when it is empty.
template <class Iterator>
double median(Iterator first, Iterator last) {
  return detail::selectInPlace(first, last, (last - first) / 2);
}

/// The value at index floor((n - 1) * q) in ascending order, for q from 0 to 1. Reorders the range;
/// throws when it is empty.
template <class Iterator>
double quantile(Iterator first, Iterator last, double q) {
  const double position = static_cast<double>(last - first - 1) * q;
  return detail::selectInPlace(first, last, static_cast<std::ptrdiff_t>(position));
}

/// The median, as `median` takes it, of non-negative values that can be gone through again and
/// again, without holding them all. The leading bits of such values order them: `Add` counts the
/// values of a first pass by those bits, and `Find` narrows the prefix of the middle one by more
/// bits, a pass at a time, until few values share it, or all that share it are equal; a last pass
/// keeps those few. At most `mostKept` values are held at once.
class StreamedMedian {
 public:
  static constexpr std::uint64_t kMostKept = std::uint64_t{1} << 20;

  explicit StreamedMedian(std::uint64_t mostKept = kMostKept) : mostKept_(mostKept) {}

  void Add(double value) {
    ++counts_[BitsOf(value) >> (kValueBits - kStepBits)];
    ++total_;
  }

  /// `visitAll(visit)` calls `visit` with every value that was added, in any order. 0 of none.
  template <class VisitAll>
  double Find(const VisitAll& visitAll) const {
    if (total_ == 0) return 0;
    Prefix middle{0, kStepBits, total_ / 2};
    std::uint64_t sharing = Narrow(counts_, middle);
    while (sharing > mostKept_) {
      const int moreBits = std::min(kStepBits, kValueBits - middle.bits);
      std::vector<std::uint64_t> counts(std::size_t{1} << moreBits);
      double least = std::numeric_limits<double>::infinity();
      double greatest = -least;
      visitAll([&](double value) {
        const std::uint64_t bits = BitsOf(value);
        if (!middle.Holds(bits)) return;
        ++counts[(bits >> (kValueBits - middle.bits - moreBits)) & (counts.size() - 1)];
        least = std::min(least, value);
        greatest = std::max(greatest, value);
      });
      if (least == greatest) return least;
      middle.value <<= moreBits;
      middle.bits += moreBits;
      sharing = Narrow(counts, middle);
    }
    std::vector<double> kept;
    kept.reserve(sharing);
    visitAll([&](double value) {
      if (middle.Holds(BitsOf(value))) kept.push_back(value);
    });
    return detail::selectInPlace(kept.begin(), kept.end(),
                                 static_cast<std::ptrdiff_t>(middle.rank));
  }

 private:
  static constexpr int kValueBits = 64;
  static constexpr int kStepBits = 20;

  /// The leading bits of the middle value, and its rank among the values that share them.
  struct Prefix {
    bool Holds(std::uint64_t valueBits) const { return valueBits >> (kValueBits - bits) == value; }

    std::uint64_t value;
    int bits;
    std::uint64_t rank;
  };

  static std::uint64_t BitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }

  /// Extends the prefix by the place among `counts` where its rank lies, and gives the count there.
  static std::uint64_t Narrow(const std::vector<std::uint64_t>& counts, Prefix& prefix) {
    std::size_t place = 0;
    while (prefix.rank >= counts[place]) prefix.rank -= counts[place++];
    prefix.value |= place;
    return counts[place];
  }

  std::uint64_t mostKept_;
  std::vector<std::uint64_t> counts_ = std::vector<std::uint64_t>(std::size_t{1} << kStepBits);
  std::uint64_t total_ = 0;
};

}  // namespace quiltmere
