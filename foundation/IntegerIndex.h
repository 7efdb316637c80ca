#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quiltmere {

/// Finds values that are not negative by integer keys: by their place in a vector where the keys
/// lie close enough together, else by hashing. Made once and then only read, also by threads.
class IntegerIndex {
 public:
  IntegerIndex() = default;

  /// A key given twice keeps its last value.
  explicit IntegerIndex(const std::vector<std::pair<std::int64_t, int>>& entries) {
    if (entries.empty()) return;
    const auto [lowest, highest] =
        std::minmax_element(entries.begin(), entries.end(),
                            [](const auto& a, const auto& b) { return a.first < b.first; });
    // Ids usually count from 0 or 1; a few far-off ones should not cost gigabytes.
    constexpr std::uint64_t kSpareSlotsPerEntry = 4;
    constexpr std::uint64_t kSpareSlots = 4096;
    const auto span = static_cast<std::uint64_t>(highest->first - lowest->first) + 1;
    if (span > entries.size() * kSpareSlotsPerEntry + kSpareSlots) {
      for (const auto& [key, value] : entries) sparse_[key] = value;
      return;
    }
    first_ = lowest->first;
    dense_.assign(span, kAbsent);
    for (const auto& [key, value] : entries) dense_[static_cast<std::size_t>(key - first_)] = value;
  }

  /// None for a key that was not given.
  std::optional<int> Find(std::int64_t key) const {
    if (sparse_.empty()) {
      const std::int64_t slot = key - first_;
      if (slot < 0 || slot >= static_cast<std::int64_t>(dense_.size())) return std::nullopt;
      const int value = dense_[static_cast<std::size_t>(slot)];
      return value == kAbsent ? std::nullopt : std::optional<int>(value);
    }
    const auto found = sparse_.find(key);
    return found == sparse_.end() ? std::nullopt : std::optional<int>(found->second);
  }

 private:
  static constexpr int kAbsent = -1;

  std::int64_t first_ = 0;
  std::vector<int> dense_;
  std::unordered_map<std::int64_t, int> sparse_;
};

}  // namespace quiltmere
