#pragma once

#include <vector>

#include "foundation/text/TreeValues.h"

// A document's fields are listed once, and the list serves both directions:
//
//   template <class Fields, class Self>
//   void listFields(Fields& fields, Self& options) {
//     fields.Required("Name", options.name);
//     fields("TileSize", options.tileSize);
//     fields.List("Tags", "Tag", options.tags);
//   }
//   bool readTree(const Tree& node, Options& options) {
//     FieldReader fields(node);
//     listFields(fields, options);
//     return fields.Complete();
//   }
//   void writeTree(Tree& node, const Options& options) {
//     FieldWriter fields(node);
//     listFields(fields, options);
//   }

namespace quiltmere {

class FieldReader {
 public:
  explicit FieldReader(const Tree& node) : node_(node) {}

  /// Reads a field as `readPtreeValue` does; it may be missing.
  template <class T>
  void operator()(std::string_view key, T& value) {
    readPtreeValue(node_, key, value);
  }

  /// Reads a field that spreads over several keys, through `form.Read(node, value)`.
  template <class Form, class T>
  void Spread(const Form& form, T& value) {
    form.Read(node_, value);
  }

  /// Reads a field without which the document is not `Complete`.
  template <class T>
  void Required(std::string_view key, T& value) {
    if (!readPtreeValue(node_, key, value)) complete_ = false;
  }

  /// When `key` is there, replaces `items` by those of its children `itemName` that convert.
  template <class T>
  void List(std::string_view key, std::string_view itemName, std::vector<T>& items) {
    if (const Tree* list = findChild(node_, key)) FieldReader(*list).Repeated(itemName, items);
  }

  /// Replaces `items` by those of the node's own children `itemName` that convert.
  template <class T>
  void Repeated(std::string_view itemName, std::vector<T>& items) {
    items.clear();
    for (const auto& [name, child] : node_) {
      T item = BlankValue<T>::Make();
      if (name == itemName && readNodeValue(child, item)) items.push_back(std::move(item));
    }
  }

  bool Complete() const { return complete_; }

 private:
  const Tree& node_;
  bool complete_ = true;
};

class FieldWriter {
 public:
  explicit FieldWriter(Tree& node) : node_(node) {}

  template <class T>
  void operator()(std::string_view key, const T& value) {
    writePtreeValue(node_, key, value);
  }

  template <class Form, class T>
  void Spread(const Form& form, const T& value) {
    form.Write(node_, value);
  }

  template <class T>
  void Required(std::string_view key, const T& value) {
    writePtreeValue(node_, key, value);
  }

  template <class T>
  void List(std::string_view key, std::string_view itemName, const std::vector<T>& items) {
    FieldWriter(addChild(node_, key)).Repeated(itemName, items);
  }

  template <class T>
  void Repeated(std::string_view itemName, const std::vector<T>& items) {
    for (const T& item : items) addTreeValue(node_, itemName, item);
  }

 private:
  Tree& node_;
};

}  // namespace quiltmere
