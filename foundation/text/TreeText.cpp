#include "foundation/text/TreeText.h"

#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/xml_parser.hpp>

namespace quiltmere {
namespace {

namespace pt = boost::property_tree;

constexpr int kMaxDepth = 256;

/// Follows the markup of an XML text just as the parser will, but without recursion.
class XmlDepthScanner {
 public:
  explicit XmlDepthScanner(std::string_view text) : rest_(text) {}

  bool IsTooDeep() {
    int depth = 0;
    while (depth <= kMaxDepth && SkipPast("<")) {
      if (Take("!--")) {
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
      } else if (SkipStartTag()) {
        ++depth;
      }
    }
    return depth > kMaxDepth;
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

  /// True when the tag opens an element, false when it closes it too.
  bool SkipStartTag() {
    SkipTo(rest_.find_first_of(" \t\r\n/>"));
    while (true) {
      SkipTo(rest_.find_first_of("=/>"));
      if (!Take("=")) return Take(">");
      SkipTo(rest_.find_first_not_of(kSpace));
      if (Take("\"")) {
        SkipPast("\"");
      } else if (Take("'")) {
        SkipPast("'");
      }
    }
  }

  std::string_view rest_;
};

bool isJsonTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size() && depth <= kMaxDepth; ++i) {
    const char c = text[i];
    if (c == '"') {
      inString = !inString;
    } else if (inString) {
      if (c == '\\') ++i;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return depth > kMaxDepth;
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

std::optional<Tree> parseXml(const std::string& text) {
  if (XmlDepthScanner(text).IsTooDeep()) return std::nullopt;
  return parseWith(text, [](std::istream& stream, Tree& tree) { pt::read_xml(stream, tree); });
}

std::optional<Tree> parseJson(const std::string& text, std::string* error) {
  if (isJsonTooDeep(text)) {
    if (error) *error = "the document is nested too deeply";
    return std::nullopt;
  }
  const auto read = [](std::istream& stream, Tree& tree) { pt::read_json(stream, tree); };
  return parseWith(text, read, error);
}

std::string formatXml(const Tree& tree) {
  std::ostringstream stream;
  pt::write_xml(stream, tree, pt::xml_writer_make_settings<std::string>('\t', 1, "utf-8"));
  return stream.str();
}

void clearInnerNodeData(Tree& tree) {
  if (!tree.empty()) tree.data().clear();
  for (auto& [name, child] : tree) clearInnerNodeData(child);
}

}  // namespace quiltmere
