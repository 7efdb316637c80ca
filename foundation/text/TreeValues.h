#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>

#include "foundation/platform/Path.h"
#include "foundation/text/Text.h"

// Typed values in property trees. A key is a path whose components are separated by '.'; node text
// is UTF-8. Nothing here throws for a missing key or a text that does not convert.

namespace quiltmere {

using Tree = boost::property_tree::ptree;

/// The first node at `key`, or null.
const Tree* findChild(const Tree& tree, std::string_view key);
Tree* findChild(Tree& tree, std::string_view key);

/// Appends a new, empty node at `key`. Nodes on the way are reused, or made when missing.
Tree& addChild(Tree& tree, std::string_view key);

/// How a value of type T is held in a node. A class takes part through two functions in its own
/// namespace, `bool readTree(const Tree&, T&)` and `void writeTree(Tree&, const T&)`; a type from
/// another library, through a specialisation (see TreeVectors.h and TreeTime.h).
template <class T, class = void>
struct TreeForm {
  static bool Read(const Tree& node, T& value) { return readTree(node, value); }
  static void Write(Tree& node, const T& value) { writeTree(node, value); }
};

/// The base of a specialisation whose reader and writer are functions with names of their own.
template <auto kRead, auto kWrite>
struct TreeFormOf {
  template <class T>
  static bool Read(const Tree& node, T& value) {
    return kRead(node, value);
  }
  template <class T>
  static void Write(Tree& node, const T& value) {
    kWrite(node, value);
  }
};

/// What an optional value starts from before it is read.
template <class T>
struct BlankValue {
  static T Make() { return T(); }
};

/// Converts the node's own content. Texts are trimmed. When the content does not convert the result
/// is false and `value` is untouched, except that a double becomes NaN.
template <class T>
bool readNodeValue(const Tree& node, T& value) {
  return TreeForm<T>::Read(node, value);
}

/// Converts the node at `key`; false, with `value` untouched, when there is none.
template <class T>
bool readTreeValue(const Tree& tree, std::string_view key, T& value) {
  const Tree* node = findChild(tree, key);
  return node && readNodeValue(*node, value);
}

/// Appends a node at `key` that holds `value`. Floating-point numbers keep every bit.
template <class T>
void addTreeValue(Tree& tree, std::string_view key, const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    addChild(tree, key).data() = value;
  } else {
    TreeForm<T>::Write(addChild(tree, key), value);
  }
}

/// As `readTreeValue`, and for optional values too: a missing key empties those and succeeds, and
/// content that does not convert leaves them untouched and fails.
template <class T>
bool readPtreeValue(const Tree& tree, std::string_view key, T& value) {
  return readTreeValue(tree, key, value);
}

template <class T>
bool readPtreeValue(const Tree& tree, std::string_view key, boost::optional<T>& value) {
  const Tree* node = findChild(tree, key);
  if (!node) {
    value = boost::none;
    return true;
  }
  T read = BlankValue<T>::Make();
  if (!readNodeValue(*node, read)) return false;
  value = std::move(read);
  return true;
}

/// As `addTreeValue`, and for optional values too: an empty one adds nothing.
template <class T>
void writePtreeValue(Tree& tree, std::string_view key, const T& value) {
  addTreeValue(tree, key, value);
}

template <class T>
void writePtreeValue(Tree& tree, std::string_view key, const boost::optional<T>& value) {
  if (value) addTreeValue(tree, key, *value);
}

template <class T>
struct TreeForm<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool Read(const Tree& node, T& value) {
    const auto number = parseNumber<T>(node.data());
    if (number) {
      value = *number;
    } else if constexpr (std::is_same_v<T, double>) {
      value = std::numeric_limits<double>::quiet_NaN();
    }
    return number.has_value();
  }
  static void Write(Tree& node, T value) {
    if constexpr (std::is_integral_v<T>) {
      node.data() = std::to_string(value);
    } else {
      node.data() = formatGeneral(value, std::numeric_limits<T>::max_digits10);
    }
  }
};

/// An enumeration is stored as its number, and takes whatever number the file holds.
template <class T>
struct TreeForm<T, std::enable_if_t<std::is_enum_v<T>>> {
  using Number = std::underlying_type_t<T>;
  static bool Read(const Tree& node, T& value) {
    const auto number = parseNumber<Number>(node.data());
    if (number) value = static_cast<T>(*number);
    return number.has_value();
  }
  static void Write(Tree& node, T value) { node.data() = concat(value); }
};

template <>
struct TreeForm<bool> {
  static bool Read(const Tree& node, bool& value);
  static void Write(Tree& node, bool value);
};

template <>
struct TreeForm<std::string> {
  static bool Read(const Tree& node, std::string& value);
  static void Write(Tree& node, const std::string& value);
};

template <>
struct TreeForm<std::wstring> {
  static bool Read(const Tree& node, std::wstring& value);
  static void Write(Tree& node, const std::wstring& value);
};

template <>
struct TreeForm<Path> {
  static bool Read(const Tree& node, Path& value);
  static void Write(Tree& node, const Path& value);
};

template <>
struct TreeForm<Tree> {
  static bool Read(const Tree& node, Tree& value);
  static void Write(Tree& node, const Tree& value);
};

inline bool getUInt64(const Tree& tree, std::string_view key, std::uint64_t& value) {
  return readTreeValue(tree, key, value);
}

inline bool getUInt8(const Tree& tree, std::string_view key, std::uint8_t& value) {
  return readTreeValue(tree, key, value);
}

}  // namespace quiltmere
