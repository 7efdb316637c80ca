/*
 * Finds and appends tree nodes by dotted key, and converts node text to and from the basic types.
 * Lookup and insertion both peel off one component and recurse into that child with the rest of
 * the key. The converters work on a single node that the caller has already found or added. Only
 * the boolean reader can refuse its content.
 */
#include "foundation/text/TreeValues.h"

#include <tuple>
#include <utility>

namespace quiltmere {
namespace {

constexpr char kKeySeparator = '.';

const Tree* findDirectChild(const Tree& tree, std::string_view name) {
  // The tree's own search needs a string, and most nodes have only a few children.
  constexpr std::size_t kFewChildren = 8;
  if (tree.size() <= kFewChildren) {
    for (const auto& [childName, child] : tree) {
      if (childName == name) return &child;
    }
    return nullptr;
  }
  const auto found = tree.find(std::string(name));
  return found == tree.not_found() ? nullptr : &found->second;
}

// The pair is copied into the tree, and the reference returned is to the stored copy, not to the
// local one.
Tree& appendChild(Tree& tree, std::string_view name) {
  // Trees cannot be moved, and even an empty one allocates: build the pair without a temporary.
  const Tree::value_type child(std::piecewise_construct, std::forward_as_tuple(name), std::tuple());
  return tree.push_back(child)->second;
}

}  // namespace

// Keys are walked by hand: the tree's own path type asserts on one that is empty or ends in '.'.
const Tree* findChild(const Tree& tree, std::string_view key) {
  const std::size_t cut = key.find(kKeySeparator);
  const Tree* child = findDirectChild(tree, key.substr(0, cut));
  // The test for npos must come before the cut: npos + 1 wraps to 0, and the whole key would be
  // looked up again in the child.
  return !child || cut == key.npos ? child : findChild(*child, key.substr(cut + 1));
}

Tree* findChild(Tree& tree, std::string_view key) {
  // Casting const away is sound because the caller's tree is not const.
  return const_cast<Tree*>(findChild(std::as_const(tree), key));
}

Tree& addChild(Tree& tree, std::string_view key) {
  const std::size_t cut = key.find(kKeySeparator);
  // The last component is appended even when its name is taken. Adding "a.b" twice gives one "a"
  // with two "b" children.
  if (cut == key.npos) return appendChild(tree, key);
  const std::string_view name = key.substr(0, cut);
  Tree* child = findChild(tree, name);
  return addChild(child ? *child : appendChild(tree, name), key.substr(cut + 1));
}

bool TreeForm<bool>::Read(const Tree& node, bool& value) {
  const std::string word = trimWhitespace(node.data());
  const auto number = parseNumber<int>(word);
  const bool isTrue = word == "true" || number == 1;
  // An empty optional equals neither 1 nor 0, so "yes" fails here, as does "2", before the value
  // is touched.
  if (!isTrue && word != "false" && number != 0) return false;
  value = isTrue;
  return true;
}

void TreeForm<bool>::Write(Tree& node, bool value) { node.data() = value ? "true" : "false"; }

// An empty node reads as an empty string, not as a failure. Blanks at the ends are written but not
// read back.
bool TreeForm<std::string>::Read(const Tree& node, std::string& value) {
  value = trimWhitespace(node.data());
  return true;
}

void TreeForm<std::string>::Write(Tree& node, const std::string& value) { node.data() = value; }

bool TreeForm<std::wstring>::Read(const Tree& node, std::wstring& value) {
  value = utf8ToWide(trimWhitespace(node.data()));
  return true;
}

void TreeForm<std::wstring>::Write(Tree& node, const std::wstring& value) {
  node.data() = toUTF8(value);
}

bool TreeForm<Path>::Read(const Tree& node, Path& value) {
  value = trimWhitespace(node.data());
  return true;
}

void TreeForm<Path>::Write(Tree& node, const Path& value) { node.data() = value.string(); }

bool TreeForm<Tree>::Read(const Tree& node, Tree& value) {
  value = node;
  return true;
}

// Replaces the node's text and children alike.
void TreeForm<Tree>::Write(Tree& node, const Tree& value) { node = value; }

}  // namespace quiltmere
