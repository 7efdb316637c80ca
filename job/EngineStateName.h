#pragma once

#include <cstdint>
#include <string_view>

namespace quiltmere::job {

/// The display name of the state that an engine reports, by its number.
constexpr std::string_view engineStateName(std::int32_t state) {
  constexpr std::string_view kNames[] = {"Unknown", "Busy", "Idle"};
  return kNames[static_cast<std::size_t>(state) < std::size(kNames) ? state : 0];
}

}  // namespace quiltmere::job
