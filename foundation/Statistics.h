#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>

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

}  // namespace quiltmere
