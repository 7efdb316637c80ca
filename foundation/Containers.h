#pragma once

#include <iterator>

namespace quiltmere {

/// Erases the entries of a map whose value satisfies `unwanted`.
template <class Map, class Predicate>
void eraseIf(Map& map, const Predicate& unwanted) {
  for (auto entry = map.begin(); entry != map.end();) {
    entry = unwanted(entry->second) ? map.erase(entry) : std::next(entry);
  }
}

}  // namespace quiltmere
