#pragma once

#include <string_view>

#include "foundation/text/TreeValues.h"

// Lists that are read whole or not at all, and that leave no node when they are empty. For a list
// that survives a bad item, see TreeFields.h.

namespace quiltmere {

/// The key of a list's node, and the name of each item under it.
struct ListKeys {
  std::string_view list;
  std::string_view item;
};

/// Replaces `items` by those of the list, in document order; other children are passed over. False,
/// with `items` empty, when the list is missing or `read` refuses an item.
template <class Items, class Item = typename Items::value_type,
          class Reader = bool (*)(const Tree&, Item&)>
bool readTreeValues(const Tree& parent, ListKeys keys, Items& items,
                    Reader read = readNodeValue<Item>) {
  items.clear();
  const Tree* list = findChild(parent, keys.list);
  if (!list) return false;
  for (const auto& [name, child] : *list) {
    if (name != keys.item) continue;
    items.push_back(BlankValue<Item>::Make());
    if (!read(child, items.back())) {
      items.clear();
      return false;
    }
  }
  return true;
}

/// Appends the list, unless `items` is empty.
template <class Items, class Item = typename Items::value_type,
          class Writer = void (*)(Tree&, const Item&)>
void addTreeValues(
    Tree& parent, ListKeys keys, const Items& items,
    Writer write = [](Tree& node, const Item& item) { TreeForm<Item>::Write(node, item); }) {
  if (items.empty()) return;
  Tree& list = addChild(parent, keys.list);
  for (const Item& item : items) write(addChild(list, keys.item), item);
}

}  // namespace quiltmere
