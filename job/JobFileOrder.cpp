#include "job/JobFileOrder.h"

#include <algorithm>

namespace quiltmere::job {
namespace {

// UTF-8 bytes sort like UTF-16 units, but for U+E000 to U+FFFF, which follow the surrogate pairs.
int rankOf(unsigned char byte) {
  constexpr int kPastAllBytes = 0x100;
  const bool leadsUnitAboveSurrogates = byte == 0xEE || byte == 0xEF;
  return leadsUnitAboveSurrogates ? byte + kPastAllBytes : byte;
}

bool comesLater(const std::string& a, const std::string& b) {
  const auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return inA != a.end() && (inB == b.end() || rankOf(*inA) > rankOf(*inB));
}

}  // namespace

JobFileOrder::JobFileOrder(std::vector<std::string> names) : heap_(std::move(names)) {
  std::make_heap(heap_.begin(), heap_.end(), comesLater);
}

std::optional<std::string> JobFileOrder::Next() {
  if (heap_.empty()) return std::nullopt;
  std::pop_heap(heap_.begin(), heap_.end(), comesLater);
  std::string name = std::move(heap_.back());
  heap_.pop_back();
  return name;
}

}  // namespace quiltmere::job
