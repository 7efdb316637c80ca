#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

namespace quiltmere {

/// Erases the items that satisfy `unwanted`, and tells whether there were any.
template <class T, class Predicate>
bool eraseIf(std::vector<T>& items, const Predicate& unwanted) {
  const std::size_t before = items.size();
  items.erase(std::remove_if(items.begin(), items.end(), unwanted), items.end());
  return items.size() != before;
}

/// Erases the entries of a map whose value satisfies `unwanted`.
template <class Map, class Predicate>
void eraseIf(Map& map, const Predicate& unwanted) {
  for (auto entry = map.begin(); entry != map.end();) {
    entry = unwanted(entry->second) ? map.erase(entry) : std::next(entry);
  }
}

}  // namespace quiltmere
