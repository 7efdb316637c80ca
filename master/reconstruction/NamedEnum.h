#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/text/TreeValues.h"

namespace quiltmere::master {

/// A field that holds the values 0, 1, ... of an enumeration by name (see `Spread` in
/// TreeFields.h). Reading a missing or unknown name leaves the value as it is.
template <std::size_t Count>
struct NamedEnum {
  std::string_view key;
  std::array<std::string_view, Count> names;
  /// What is written for any other value.
  std::string_view fallback;

  template <class Enum>
  void Read(const Tree& node, Enum& value) const {
    std::string text;
    readTreeValue(node, key, text);
    for (std::size_t index = 0; index < Count; ++index) {
      if (names[index] == text) value = static_cast<Enum>(index);
    }
  }

  template <class Enum>
  void Write(Tree& node, Enum value) const {
    const auto index = static_cast<std::size_t>(value);
    addTreeValue(node, key, index < Count ? names[index] : fallback);
  }
};

}  // namespace quiltmere::master
