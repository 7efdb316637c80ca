#include "foundation/storage/Retry.h"

#include <algorithm>
#include <thread>

namespace quiltmere {

Retry::Retry(Timeout timeout, Timeout longestPause)
    : start_(std::chrono::steady_clock::now()), timeout_(timeout), longestPause_(longestPause) {}

bool Retry::Wait() {
  const auto elapsed = std::chrono::floor<Timeout>(std::chrono::steady_clock::now() - start_);
  if (elapsed >= timeout_) return false;
  std::this_thread::sleep_for(std::min(pause_, timeout_ - elapsed));
  pause_ = std::min(2 * pause_, longestPause_);
  return true;
}

}  // namespace quiltmere
