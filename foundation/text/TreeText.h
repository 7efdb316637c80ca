#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "foundation/text/TreeValues.h"

// Property trees from and to text. Always parse through these: Boost's parsers recurse, so a deeply
// nested document would overflow the stack. A tree costs a few hundred times its text, so a
// document that would build more nodes than a ceiling is refused with an ERROR line.

namespace quiltmere {

/// The deepest nesting of elements that a document may have.
inline constexpr int kMaxXmlDepth = 256;

/// The ceiling on the nodes of a document from outside: the setting QUILTMERE_DOCUMENT_NODE_LIMIT,
/// or two million, which keeps its tree under about 1 GB.
std::size_t documentNodeLimit();

/// The document, or none when it is malformed, absurdly deep or would build more than `nodeLimit`
/// nodes. White space and comments are kept.
std::optional<Tree> parseXml(const std::string& text, std::size_t nodeLimit = documentNodeLimit());

/// As `parseXml`; all values come back as text. `error`, unless null, is told what is wrong.
std::optional<Tree> parseJson(const std::string& text, std::string* error = nullptr,
                              std::size_t nodeLimit = documentNodeLimit());

/// The tree as a UTF-8 document with a declaration, indented by tabs.
std::string formatXml(const Tree& tree);

/// Empties the text of every node that has children.
void clearInnerNodeData(Tree& tree);

}  // namespace quiltmere
