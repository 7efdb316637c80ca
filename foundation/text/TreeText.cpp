#include "foundation/text/TreeText.h"

#include <limits>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "foundation/platform/Host.h"
#include "foundation/text/Encoding.h"
#include "foundation/text/Log.h"
#include "foundation/text/Numbers.h"

namespace quiltmere {
namespace {

namespace pt = boost::property_tree;

constexpr wchar_t kNodeLimitVariable[] = L"QUILTMERE_DOCUMENT_NODE_LIMIT";
// A node of a tree with short texts costs some 500 bytes, so this keeps a document under about 1
// GB.
constexpr std::size_t kDefaultNodeLimit = 2'000'000;
constexpr std::size_t kBytesPerAllowedNode = 500;
// While a document is read whole, its text stands as read, as copied for the parser and in the
// tree's strings; a node itself takes some 350 bytes.
constexpr std::size_t kBytesPerNode = 350;
constexpr std::size_t kBytesPerTextByte = 5;

/// What a document's text would build, as far as it matters before parsing it.
struct Shape {
  bool tooDeep = false;
  /// The nodes of the tree, or a little more; counting stops past `nodeLimit`.
  std::size_t nodes = 0;
  /// The bytes of the text, which bound those of the tree's names and texts.
  std::size_t textBytes = 0;
};

/// Follows the markup of an XML text just as the parser will, but without recursion.
class XmlScanner {
 public:
  XmlScanner(std::string_view text, std::size_t nodeLimit) : rest_(text), nodeLimit_(nodeLimit) {
    shape_.textBytes = text.size();
  }

  Shape Scan() {
    int depth = 0;
    while (depth <= kMaxXmlDepth && shape_.nodes <= nodeLimit_ && SkipPast("<")) {
      if (Take("!--")) {
        ++shape_.nodes;
        SkipPast("-->");
      } else if (Take("![CDATA[")) {
        SkipPast("]]>");
      } else if (Take("!")) {
        SkipDeclaration();
      } else if (Take("?")) {
        SkipPast("?>");
      } else if (Take("/")) {
        if (depth > 0) --depth;
        SkipPast(">");
      } else {
        ++shape_.nodes;
        if (SkipStartTag()) ++depth;
      }
    }
    shape_.tooDeep = depth > kMaxXmlDepth;
    return shape_;
  }

 private:
  static constexpr std::string_view kSpace = " \t\r\n";

  bool Take(std::string_view text) {
    if (!startsWith(rest_, text)) return false;
    rest_.remove_prefix(text.size());
    return true;
  }

  void SkipTo(std::size_t position) { rest_.remove_prefix(std::min(position, rest_.size())); }

  bool SkipPast(std::string_view text) {
    SkipTo(rest_.find(text));
    return Take(text);
  }

  void SkipDeclaration() {
    const bool isDoctype =
        Take("DOCTYPE") && !rest_.empty() && kSpace.find(rest_[0]) != kSpace.npos;
    int brackets = 0;
    for (; !rest_.empty() && (rest_[0] != '>' || brackets > 0); rest_.remove_prefix(1)) {
      if (isDoctype && rest_[0] == '[') ++brackets;
      if (brackets > 0 && rest_[0] == ']') --brackets;
    }
  }

  /// True when the tag opens an element, false when it closes it too. Each attribute is a node,
  /// and so is the one that holds them.
  bool SkipStartTag() {
    SkipTo(rest_.find_first_of(" \t\r\n/>"));
    bool hasAttributes = false;
    while (true) {
      SkipTo(rest_.find_first_of("=/>"));
      if (!Take("=")) return Take(">");
      shape_.nodes += hasAttributes ? 1 : 2;
      hasAttributes = true;
      SkipTo(rest_.find_first_not_of(kSpace));
      if (Take("\"")) {
        SkipPast("\"");
      } else if (Take("'")) {
        SkipPast("'");
      }
    }
  }

  std::string_view rest_;
  std::size_t nodeLimit_;
  Shape shape_;
};

/// Every value of a JSON text but the outermost is a node, and each one follows a comma or opens an
/// object or a list.
Shape scanJson(std::string_view text, std::size_t nodeLimit) {
  Shape shape;
  shape.textBytes = text.size();
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size() && depth <= kMaxXmlDepth && shape.nodes <= nodeLimit;
       ++i) {
    const char c = text[i];
    if (c == '"') {
      inString = !inString;
    } else if (inString) {
      if (c == '\\') ++i;
    } else if (c == '{' || c == '[') {
      ++depth;
      ++shape.nodes;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == ',') {
      ++shape.nodes;
    }
  }
  shape.tooDeep = depth > kMaxXmlDepth;
  return shape;
}

}  // namespace

std::size_t documentNodeLimit() {
  const std::string setting = toUTF8(getEnvironmentValue(kNodeLimitVariable));
  const auto limit = parseNumber<std::size_t>(setting);
  if (setting.empty() || (limit && *limit > 0)) return limit.value_or(kDefaultNodeLimit);
  logWarning("ignored the setting ", kNodeLimitVariable, ":", setting);
  return kDefaultNodeLimit;
}

bool exceedsDocumentCeiling(std::size_t nodes, std::size_t textBytes, std::size_t nodeLimit) {
  if (nodes > nodeLimit) return true;
  // Measured in the memory of the nodes allowed; a limit set beyond any memory allows any text.
  constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max();
  if (nodeLimit > kLargest / kBytesPerAllowedNode) return false;
  const std::size_t room = nodeLimit * kBytesPerAllowedNode - nodes * kBytesPerNode;
  return textBytes > room / kBytesPerTextByte;
}

std::size_t documentTextLimit(std::size_t nodeLimit) {
  constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max();
  if (nodeLimit > kLargest / kBytesPerAllowedNode) return kLargest;
  return nodeLimit * kBytesPerAllowedNode / kBytesPerTextByte;
}

namespace {

/// Why a document of this shape is not parsed, or nothing when it may be.
std::optional<std::string> refusal(const Shape& shape, std::size_t nodeLimit) {
  if (shape.tooDeep) return "the document is nested too deeply";
  if (!exceedsDocumentCeiling(shape.nodes, shape.textBytes, nodeLimit)) return std::nullopt;
  const std::string reason =
      concat("the document builds more than ", nodeLimit,
             " nodes, or as much memory, the most that ", kNodeLimitVariable, " allows");
  logError(reason);
  return reason;
}

template <class Parser>
std::optional<Tree> parseWith(const std::string& text, const Parser& parser,
                              std::string* error = nullptr) {
  std::optional<Tree> tree(std::in_place);
  try {
    std::istringstream stream(text);
    parser(stream, *tree);
  } catch (const pt::ptree_error& failure) {
    if (error) *error = failure.what();
    tree.reset();
  }
  return tree;
}

}  // namespace

std::optional<Tree> parseXml(const std::string& text, std::size_t nodeLimit) {
  if (refusal(XmlScanner(text, nodeLimit).Scan(), nodeLimit)) return std::nullopt;
  return parseWith(text, [](std::istream& stream, Tree& tree) { pt::read_xml(stream, tree); });
}

std::optional<Tree> parseJson(const std::string& text, std::string* error, std::size_t nodeLimit) {
  if (const auto reason = refusal(scanJson(text, nodeLimit), nodeLimit)) {
    if (error) *error = *reason;
    return std::nullopt;
  }
  const auto read = [](std::istream& stream, Tree& tree) { pt::read_json(stream, tree); };
  return parseWith(text, read, error);
}

std::string formatXml(const Tree& tree) {
  std::ostringstream stream;
  pt::write_xml(stream, tree, pt::xml_writer_make_settings<std::string>('\t', 1, "utf-8"));
  std::string text = std::move(stream).str();
  // Boost writes such bytes as they are, and a reader would stop at the first zero.
  std::size_t cut = text.find_first_of(kUnwritableXmlBytes);
  if (cut == text.npos) return text;
  std::string written;
  written.reserve(text.size());
  std::size_t from = 0;
  for (; cut != text.npos; cut = text.find_first_of(kUnwritableXmlBytes, from)) {
    written.append(text, from, cut - from);
    written += characterReference(text[cut]);
    from = cut + 1;
  }
  written.append(text, from);
  return written;
}

std::string characterReference(char byte) {
  return concat("&#", static_cast<unsigned>(static_cast<unsigned char>(byte)), ';');
}

void clearInnerNodeData(Tree& tree) {
  if (!tree.empty()) tree.data().clear();
  for (auto& [name, child] : tree) clearInnerNodeData(child);
}

}  // namespace quiltmere
