#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace quiltmere::master {

/// 100 ns.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

/// Tells the time, on any thread.
using EngineClock = std::function<Ticks()>;

inline Ticks systemTicks() {
  return std::chrono::floor<Ticks>(std::chrono::system_clock::now().time_since_epoch());
}

}  // namespace quiltmere::master
