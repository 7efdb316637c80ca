#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

/// Whether a tree of `nodes` nodes whose names and texts have `textBytes` bytes in all passes the
/// ceiling of `nodeLimit` nodes: long names and texts count for as many short nodes as fill the
/// same memory while a document is read.
bool exceedsDocumentCeiling(std::size_t nodes, std::size_t textBytes, std::size_t nodeLimit);
/// The longest text that the ceiling of `nodeLimit` nodes lets a document have at all, which bounds
/// the bytes worth reading of a document's file.
std::size_t documentTextLimit(std::size_t nodeLimit = documentNodeLimit());

/// The document, or none when it is malformed, absurdly deep or would build more than `nodeLimit`
/// nodes (counted by `exceedsDocumentCeiling`). White space and comments are kept.
std::optional<Tree> parseXml(const std::string& text, std::size_t nodeLimit = documentNodeLimit());

/// As `parseXml`; all values come back as text. `error`, unless null, is told what is wrong.
std::optional<Tree> parseJson(const std::string& text, std::string* error = nullptr,
                              std::size_t nodeLimit = documentNodeLimit());

/// The tree as a UTF-8 document with a declaration, indented by tabs. A control character that XML
/// cannot hold as it stands is written as a character reference, which `parseXml` reads back.
std::string formatXml(const Tree& tree);

/// The bytes that XML cannot hold as they stand: the control characters but tab, line feed and
/// carriage return. A zero byte would end the document for every reader of this library.
inline constexpr std::string_view kUnwritableXmlBytes(
    "\0\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19"
    "\x1a\x1b\x1c\x1d\x1e\x1f",
    29);
/// The decimal character reference of a byte, "&#0;" for a zero byte.
std::string characterReference(char byte);

/// Empties the text of every node that has children.
void clearInnerNodeData(Tree& tree);

}  // namespace quiltmere
