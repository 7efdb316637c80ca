#include "General/Common/JsonWriter.h"

#include <algorithm>
#include <ostream>

#include <boost/property_tree/json_parser/error.hpp>

#include "foundation/text/TreeValues.h"

namespace quiltmere {
namespace {

using boost::property_tree::json_parser::json_parser_error;

constexpr int kIndentWidth = 4;
constexpr int kDecimals = 16;

bool isRepresentable(const Tree& node) {
  return (node.empty() || node.data().empty()) &&
         std::all_of(node.begin(), node.end(),
                     [](const auto& child) { return isRepresentable(child.second); });
}

bool isArray(const Tree& node) { return node.count("") == node.size(); }

bool isEmptyArray(const Tree& node) {
  const Tree& first = node.front().second;
  return node.size() == 1 && first.empty() && first.data().empty();
}

class JsonFormatter {
 public:
  JsonFormatter(bool pretty, bool escapeSlash) : pretty_(pretty), escapeSlash_(escapeSlash) {}

  std::string Format(const Tree& root) {
    AppendObject(root, 0);
    return std::move(json_);
  }

 private:
  void AppendNode(const Tree& node, int depth) {
    if (node.empty()) {
      AppendValue(node.data());
    } else if (isArray(node)) {
      AppendArray(node, depth);
    } else {
      AppendObject(node, depth);
    }
  }

  void AppendValue(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
      AppendString(text.substr(1, text.size() - 2));
    } else if (text == "true" || text == "false" || text == "null") {
      json_ += text;
    } else if (const auto integer = parseNumber<int>(text)) {
      json_ += std::to_string(*integer);
    } else if (const auto number = parseNumber<double>(text)) {
      json_ += formatFixed(*number, kDecimals);
    } else {
      AppendString(text);
    }
  }

  void AppendString(std::string_view text) { json_ += jsonString(escapeJson(text, escapeSlash_)); }

  void AppendArray(const Tree& node, int depth) {
    json_ += '[';
    if (!isEmptyArray(node)) {
      for (const auto& element : node) {
        if (&element != &node.front()) json_ += ',';
        BreakLine(depth + 1);
        AppendNode(element.second, depth + 1);
      }
    }
    BreakLine(depth);
    json_ += ']';
  }

  void AppendObject(const Tree& node, int depth) {
    json_ += '{';
    for (const auto& member : node) {
      if (&member != &node.front()) json_ += ',';
      BreakLine(depth + 1);
      AppendString(member.first);
      json_ += ':';
      if (!member.second.empty()) {
        BreakLine(depth + 1);
      } else if (pretty_) {
        json_ += ' ';
      }
      AppendNode(member.second, depth + 1);
    }
    BreakLine(depth);
    json_ += '}';
  }

  void BreakLine(int depth) {
    if (pretty_) json_.append(1, '\n').append(kIndentWidth * depth, ' ');
  }

  const bool pretty_;
  const bool escapeSlash_;
  std::string json_;
};

}  // namespace

void write_json(std::ostream& stream, const Tree& tree, bool pretty, bool escapeSlash) {
  if (!tree.data().empty() || !isRepresentable(tree)) {
    throw json_parser_error("JSON format error", "", 0);
  }
  stream << JsonFormatter(pretty, escapeSlash).Format(tree) << std::endl;
  if (!stream.good()) throw json_parser_error("write error", "", 0);
}

std::string jsonString(std::string_view text) { return concat('"', text, '"'); }

std::string escapeJson(std::string_view text, bool escapeSlash) {
  constexpr std::string_view kSpecial = "\"\\\b\f\n\r/";
  constexpr std::string_view kEscapeLetters = "\"\\bfnr/";
  std::string escaped;
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    const std::size_t special = kSpecial.find(text.front());
    const std::size_t length = validUtf8Length(text);
    if (special != kSpecial.npos && (byte != '/' || escapeSlash)) {
      escaped += {'\\', kEscapeLetters[special]};
    } else if (byte < ' ' || length == 0) {
      escaped += formatString("\\u%04X", byte);
    } else {
      escaped += text.substr(0, length);
    }
    text.remove_prefix(std::max<std::size_t>(length, 1));
  }
  return escaped;
}

}  // namespace quiltmere
