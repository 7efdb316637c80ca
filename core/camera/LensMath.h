#pragma once

#include <array>
#include <cmath>
#include <cstddef>

// The arithmetic that the lens models share. Coefficients run from the constant term upwards.

namespace quiltmere::core {

template <class Scalar, std::size_t N>
Scalar evaluatePolynomial(const std::array<double, N>& coefficients, const Scalar& x) {
  Scalar value(coefficients.back());
  for (std::size_t i = N - 1; i-- > 0;) value = value * x + coefficients[i];
  return value;
}

/// A value that the polynomial does not fall below from `low` to `high`, where 0 <= low <= high.
template <std::size_t N>
double polynomialLowerBound(const std::array<double, N>& coefficients, double low, double high) {
  double bound = 0;
  double lowPower = 1;
  double highPower = 1;
  for (const double coefficient : coefficients) {
    bound += coefficient * (coefficient < 0 ? highPower : lowPower);
    lowPower *= low;
    highPower *= high;
  }
  return bound;
}

/// The factor by which a search interval widens until it holds the solution.
constexpr double kBracketGrowth = 1.05;

/// Where, from `low` to `high`, a rising function reaches `target`. The tolerance is relative:
/// near the axis the values sought are small, and an absolute one would be coarse next to them.
template <class Function>
double bisect(const Function& function, double target, double low, double high) {
  constexpr double kRelativeTolerance = 1e-12;
  double middle = (low + high) / 2;
  // Huge or tiny doubles may lie further apart than the tolerance, so the middle may stop moving
  // first.
  while (high - low > kRelativeTolerance * std::abs(high) && low < middle && middle < high) {
    (target > function(middle) ? low : high) = middle;
    middle = (low + high) / 2;
  }
  return middle;
}

/// Moves the normalised point (x, y) by a radial factor and the tangential terms of Brown's model.
/// The scalar may be a dual number.
template <class Scalar>
std::array<Scalar, 2> applyBrownTerms(const Scalar& x, const Scalar& y, const Scalar& radialFactor,
                                      double t1, double t2) {
  const Scalar r2 = x * x + y * y;
  return {x * radialFactor + 2 * t1 * x * y + t2 * (r2 + 2.0 * x * x),
          y * radialFactor + t1 * (r2 + 2.0 * y * y) + 2 * t2 * x * y};
}

}  // namespace quiltmere::core
