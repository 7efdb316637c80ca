#pragma once

#include <Eigen/Core>
#include <gtest/gtest.h>

namespace quiltmere::test {

/// Whether two vectors or matrices agree in every element. NaN agrees with nothing.
template <class Actual, class Expected>
testing::AssertionResult isNear(const Actual& actual, const Expected& expected, double tolerance) {
  if (((actual - expected).array().abs() <= tolerance).all()) return testing::AssertionSuccess();
  const Eigen::IOFormat oneLine(Eigen::FullPrecision, Eigen::DontAlignCols, " ", "; ");
  return testing::AssertionFailure()
         << actual.format(oneLine) << " is not near " << expected.format(oneLine);
}

}  // namespace quiltmere::test
