#pragma once

#include <optional>
#include <string>

#include "foundation/text/TreeValues.h"

// Property trees from and to text. Always parse through these: Boost's parsers recurse, so a deeply
// nested document would overflow the stack.

namespace quiltmere {

/// The document, or none when it is malformed or absurdly deep. White space and comments are kept.
std::optional<Tree> parseXml(const std::string& text);

/// The document, or none when it is malformed or absurdly deep. All values come back as text.
/// `error`, unless null, is told what is wrong.
std::optional<Tree> parseJson(const std::string& text, std::string* error = nullptr);

/// The tree as a UTF-8 document with a declaration, indented by tabs.
std::string formatXml(const Tree& tree);

/// Empties the text of every node that has children.
void clearInnerNodeData(Tree& tree);

}  // namespace quiltmere
