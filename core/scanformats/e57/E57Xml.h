#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quiltmere::core {

/// An element of the XML section of an E57 file. Texts are UTF-8.
struct E57Element {
  /// The first element down a path of names, as in "pose/rotation/w", or null.
  const E57Element* Find(std::string_view path) const;
  /// Empty when there is no such attribute.
  std::string_view Attribute(const std::string& key) const;

  /// With its prefix, when it belongs to an extension.
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
  std::vector<E57Element> children;
};

/// Gives the root element. Throws when the text is not well formed.
E57Element parseE57Xml(std::string_view xml);

}  // namespace quiltmere::core
