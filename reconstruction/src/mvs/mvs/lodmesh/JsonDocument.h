#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "General/Common/JsonWriter.h"
#include "foundation/text/TreeValues.h"

// The JSON documents of the web formats, which are built as property trees for `write_json`.

namespace quiltmere::mvs {

enum class JsonLayout { Compact, Pretty };

constexpr int kIdentityMatrix[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// Appends an array at `key`; nothing when there are no items.
template <class Items>
void addTreeArray(Tree& tree, std::string_view key, const Items& items) {
  if (std::begin(items) == std::end(items)) return;
  Tree& array = addChild(tree, key);
  for (const auto& item : items) addTreeValue(array, "", item);
}

template <class Item>
void addTreeArray(Tree& tree, std::string_view key, std::initializer_list<Item> items) {
  addTreeArray<std::initializer_list<Item>>(tree, key, items);
}

/// The document's text, with '/' escaped. None, with an ERROR line, when JSON cannot express it.
std::optional<std::string> formatJson(const Tree& document, JsonLayout layout);

/// As `writeOutputFile`; the file's path follows `openFailure` in the log.
bool writeJsonFile(const Path& file, const Tree& document, JsonLayout layout,
                   std::string_view openFailure);

/// None, with the parser's words as an ERROR line, when the text is not JSON.
std::optional<Tree> parseJsonDocument(const std::string& text);

}  // namespace quiltmere::mvs
