#include "foundation/ply/PlyHeader.h"

#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <utility>

#include "foundation/text/Log.h"

namespace quiltmere {
namespace {

constexpr std::pair<PlyFormat, std::string_view> kFormatNames[] = {
    {PlyFormat::Ascii, "ascii"},
    {PlyFormat::BinaryBigEndian, "binary_big_endian"},
    {PlyFormat::BinaryLittleEndian, "binary_little_endian"},
};

/// The words of one header line.
class Words {
 public:
  explicit Words(std::string line) {
    if (endsWith(line, "\r")) line.pop_back();
    text_.imbue(std::locale::classic());
    text_.str(line);
  }

  /// Empty after the last word.
  std::string Next() {
    std::string word;
    text_ >> word;
    return word;
  }

  /// The line as it stands after the last word taken and the one character that ended it.
  std::string Rest() {
    std::string rest;
    std::getline(text_.ignore(), rest);
    return rest;
  }

  void SkipRest() {
    if (!Next().empty()) printLine("skipping something in header");
  }

 private:
  std::istringstream text_;
};

bool readMagic(Words words) {
  const std::string word = words.Next();
  if (word != "ply") {
    if (!word.empty()) printLine("invalid in header,get:", word);
    return false;
  }
  words.SkipRest();
  return true;
}

bool readFormat(Words& words, PlyHeader& header) {
  const std::string name = words.Next();
  const auto version = parseNumber<float>(words.Next());
  if (!version || !words.Next().empty()) return false;
  for (const auto& [format, formatName] : kFormatNames) {
    if (name != formatName) continue;
    header.format = format;
    header.version = *version;
    return true;
  }
  return false;
}

bool readElement(Words& words, PlyHeader& header) {
  std::string name = words.Next();
  const auto count = parseNumber<std::int32_t>(words.Next());
  if (!count || *count < 0) return false;
  header.elements.push_back({std::move(name), *count, {}, {}});
  return true;
}

PlyProperty readPropertyDescription(Words& words) {
  const std::string first = words.Next();
  if (first == "list") {
    const PlyType countType = plyTypeFromName(words.Next());
    const PlyType itemType = plyTypeFromName(words.Next());
    return PlyProperty::List(words.Next(), countType, itemType);
  }
  if (first == "string") {
    PlyProperty text = PlyProperty::List(words.Next(), PlyType::Int8, PlyType::Int8);
    text.kind = PlyPropertyKind::String;
    return text;
  }
  return PlyProperty::Scalar(words.Next(), plyTypeFromName(first));
}

bool readProperty(Words& words, PlyHeader& header) {
  PlyProperty property = readPropertyDescription(words);
  if (property.name.empty() || header.elements.empty()) return false;
  header.elements.back().properties.push_back(std::move(property));
  header.elements.back().storeFlags.push_back(false);
  return true;
}

bool readLine(const std::string& keyword, Words& words, std::size_t number, PlyHeader& header) {
  if (keyword == "format") return readFormat(words, header);
  if (keyword == "element") return readElement(words, header);
  if (keyword == "property") return readProperty(words, header);
  if (keyword == "comment" || keyword == "obj_info") {
    (keyword == "comment" ? header.comments : header.objInfo).push_back(words.Rest());
    return true;
  }
  if (!keyword.empty()) printLine(" unknown token \"", keyword, "\" on line ", number);
  return false;
}

std::string typeWords(const PlyProperty& property) {
  if (property.kind == PlyPropertyKind::String) return "string";
  const std::string_view type = plyTypeName(property.externalType);
  if (property.kind == PlyPropertyKind::Scalar) return std::string(type);
  return concat("list ", plyTypeName(property.countExternalType), ' ', type);
}

}  // namespace

PlyProperty PlyProperty::Scalar(std::string name, PlyType type) {
  return {std::move(name), type, type};
}

PlyProperty PlyProperty::List(std::string name, PlyType countType, PlyType itemType) {
  return {std::move(name), itemType, itemType, 0, PlyPropertyKind::List, countType, countType};
}

std::optional<PlyHeader> readPlyHeader(std::istream& in) {
  PlyHeader header;
  std::string line;
  if (std::getline(in, line) && !readMagic(Words(line))) return std::nullopt;

  for (std::size_t number = 2; std::getline(in, line); ++number) {
    Words words(line);
    const std::string keyword = words.Next();
    if (keyword == "end_header") {
      words.SkipRest();
      break;
    }
    if (!readLine(keyword, words, number, header)) return std::nullopt;
  }
  return header;
}

void writePlyHeader(std::ostream& out, const PlyHeader& header) {
  out << "ply\n";
  for (const auto& [format, name] : kFormatNames) {
    if (format == header.format) out << "format " << name << " 1.0\n";
  }
  for (const std::string& comment : header.comments) out << "comment " << comment << '\n';
  for (const std::string& info : header.objInfo) out << "obj_info " << info << '\n';
  for (const PlyElement& element : header.elements) {
    out << concat("element ", element.name, ' ', element.count, '\n');
    for (const PlyProperty& property : element.properties) {
      out << "property " << typeWords(property) << ' ' << property.name << '\n';
    }
  }
  out << "end_header" << std::endl;
}

}  // namespace quiltmere
