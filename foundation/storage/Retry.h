#pragma once

#include <chrono>

namespace quiltmere {

/// How long to keep trying. Zero allows one attempt.
using Timeout = std::chrono::milliseconds;

constexpr Timeout kWaitForever = Timeout::max();

/// Paces the attempts at something that another process holds. The pauses start short, since most
/// holders are brief, and grow to `longestPause`.
class Retry {
 public:
  static constexpr Timeout kUsualLongestPause{200};

  explicit Retry(Timeout timeout, Timeout longestPause = kUsualLongestPause);

  /// Sleeps until the next attempt is due; false, at once, when the time is up.
  bool Wait();

 private:
  std::chrono::steady_clock::time_point start_;
  Timeout timeout_;
  Timeout longestPause_;
  Timeout pause_{1};
};

}  // namespace quiltmere
