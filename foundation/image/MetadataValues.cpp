#include "foundation/image/MetadataValues.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <sstream>

#include <boost/property_tree/xml_parser.hpp>
#include <exiv2/basicio.hpp>
#include <exiv2/error.hpp>
#include <exiv2/image.hpp>
#include <exiv2/properties.hpp>

#include "foundation/image/XmpPacketSize.h"
#include "foundation/text/Log.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/Text.h"
#include "foundation/text/TreeValues.h"

namespace quiltmere {
namespace {

void lockXmpNamespaces(void* /*context*/, bool lock) {
  static std::mutex mutex;
  lock ? mutex.lock() : mutex.unlock();
}

void prepareExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setHandler(nullptr);
    // Left to itself, the parser starts on first use, which is not safe among threads.
    Exiv2::XmpParser::initialize(lockXmpNamespaces);
  });
}

/// The kinds of value that the EXIF standard gives the tags read here. A number may come in any of
/// the integer or fraction types, or as one byte of no type.
enum class Kind { kText, kInteger, kFraction, kNumber };

/// What a tag's entries must be. A count of 0 allows any count.
struct EntryShape {
  std::string_view key;
  Kind kind;
  long count;
};

constexpr long kAnyCount = 0;

// Tags that are not listed, such as those of maker notes that Exiv2 decodes itself, are taken as
// they come.
constexpr EntryShape kEntryShapes[] = {
    {"Exif.Image.Make", Kind::kText, kAnyCount},
    {"Exif.Image.Model", Kind::kText, kAnyCount},
    {"Exif.Image.Software", Kind::kText, kAnyCount},
    {"Exif.Image.ImageDescription", Kind::kText, kAnyCount},
    {"Exif.Image.ImageWidth", Kind::kInteger, 1},
    {"Exif.Image.ImageLength", Kind::kInteger, 1},
    {"Exif.Image.Orientation", Kind::kInteger, 1},
    {"Exif.Image.FocalPlaneXResolution", Kind::kFraction, 1},
    {"Exif.Image.FocalPlaneYResolution", Kind::kFraction, 1},
    {"Exif.Image.FocalPlaneResolutionUnit", Kind::kInteger, 1},
    {"Exif.Photo.PixelXDimension", Kind::kInteger, 1},
    {"Exif.Photo.PixelYDimension", Kind::kInteger, 1},
    {"Exif.Photo.FocalLength", Kind::kFraction, 1},
    {"Exif.Photo.FocalLengthIn35mmFilm", Kind::kInteger, 1},
    {"Exif.Photo.FocalPlaneXResolution", Kind::kFraction, 1},
    {"Exif.Photo.FocalPlaneYResolution", Kind::kFraction, 1},
    {"Exif.Photo.FocalPlaneResolutionUnit", Kind::kInteger, 1},
    {"Exif.GPSInfo.GPSLatitudeRef", Kind::kText, kAnyCount},
    {"Exif.GPSInfo.GPSLatitude", Kind::kFraction, 3},
    {"Exif.GPSInfo.GPSLongitudeRef", Kind::kText, kAnyCount},
    {"Exif.GPSInfo.GPSLongitude", Kind::kFraction, 3},
    // Phones write the sign of the altitude as a fraction, others as an untyped byte.
    {"Exif.GPSInfo.GPSAltitudeRef", Kind::kNumber, 1},
    {"Exif.GPSInfo.GPSAltitude", Kind::kFraction, 1},
    {"Exif.Canon.FocalLength", Kind::kInteger, kAnyCount},
};

/// Whether every component of a signed fraction is at least 0.
bool isNotNegative(const Exiv2::Exifdatum& datum) {
  for (long index = 0; index < datum.count(); ++index) {
    const Exiv2::Rational fraction = datum.toRational(index);
    if ((fraction.first < 0) != (fraction.second < 0) && fraction.first != 0) return false;
  }
  return true;
}

bool isOfKind(const Exiv2::Exifdatum& datum, Kind kind) {
  const Exiv2::TypeId type = datum.typeId();
  switch (kind) {
    case Kind::kText:
      return type == Exiv2::asciiString;
    case Kind::kInteger:
      // Writers pick any unsigned width for a count or a size, and readers take them all.
      return type == Exiv2::unsignedByte || type == Exiv2::unsignedShort ||
             type == Exiv2::unsignedLong;
    case Kind::kFraction:
      // Thermal cameras write their positions as signed fractions, which readers take where they
      // mean what an unsigned one would.
      return type == Exiv2::unsignedRational ||
             (type == Exiv2::signedRational && isNotNegative(datum));
    case Kind::kNumber:
      return isOfKind(datum, Kind::kInteger) || isOfKind(datum, Kind::kFraction) ||
             type == Exiv2::undefined || type == Exiv2::signedByte || type == Exiv2::signedShort ||
             type == Exiv2::signedLong;
  }
  return false;
}

bool hasItsShape(const Exiv2::Exifdatum& datum) {
  for (const EntryShape& shape : kEntryShapes) {
    if (datum.key() != shape.key) continue;
    return isOfKind(datum, shape.kind) &&
           (shape.count == kAnyCount || datum.count() == shape.count);
  }
  return true;
}

bool hasItsShape(const Exiv2::Xmpdatum& /*datum*/) { return true; }

/// Compares the keys as text, because Exiv2's own look-up throws for an XMP prefix that no file has
/// declared yet.
template <class Data>
const Exiv2::Metadatum* findIn(const Data& data, std::string_view key) {
  for (const auto& datum : data) {
    if (datum.key() == key) return hasItsShape(datum) ? &datum : nullptr;
  }
  return nullptr;
}

/// The XMP packets that EXIF directories hold, in the order read. TIFF files keep their XMP in the
/// main directory by the standard, some drone cameras do so in JPEG files too, and a thermal camera
/// keeps its packet under the same tag in the Exif directory.
constexpr const char* kPacketKeys[] = {"Exif.Image.XMLPacket", "Exif.Photo.0x02bc"};

/// The first XMP packet of the EXIF data; empty when there is none. A packet larger than any
/// camera writes is passed over, since parsing it would take time that grows with its square.
std::string xmpPacketOfExif(const Exiv2::ExifData& exif) {
  for (const char* key : kPacketKeys) {
    const auto packet = exif.findKey(Exiv2::ExifKey(key));
    if (packet == exif.end() || packet->size() == 0 ||
        static_cast<std::size_t>(packet->size()) > kMostXmpPacketBytes ||
        (packet->typeId() != Exiv2::unsignedByte && packet->typeId() != Exiv2::undefined)) {
      continue;
    }
    std::string text(static_cast<std::size_t>(packet->size()), '\0');
    packet->copy(reinterpret_cast<Exiv2::byte*>(text.data()), Exiv2::invalidByteOrder);
    return text.substr(0, text.find('\0'));
  }
  return {};
}

using XmpTexts = std::map<std::string, std::string, std::less<>>;

/// The namespaces that the packet declares, by the prefixes that it gives them.
void collectNamespaces(const Tree& node, std::map<std::string, std::string>& namespaces) {
  for (const auto& [name, child] : node) {
    if (name == "<xmlattr>") {
      for (const auto& [attribute, value] : child) {
        if (startsWith(attribute, "xmlns:")) namespaces.emplace(attribute.substr(6), value.data());
      }
    } else {
      collectNamespaces(child, namespaces);
    }
  }
}

/// The key that Exiv2 would give a property: its namespace's registered prefix, or else the one
/// that the packet uses. None for the names of the packet's own structure.
std::optional<std::string> keyOf(const std::string& name,
                                 const std::map<std::string, std::string>& namespaces) {
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string prefix = name.substr(0, colon);
  if (prefix == "x" || prefix == "rdf" || prefix == "xml" || prefix == "xmlns") {
    return std::nullopt;
  }
  const auto found = namespaces.find(prefix);
  std::string registered;
  if (found != namespaces.end()) {
    try {
      registered = Exiv2::XmpProperties::prefix(found->second);
    } catch (const std::exception&) {
      registered.clear();
    }
  }
  return concat("Xmp.", registered.empty() ? prefix : registered, '.', name.substr(colon + 1));
}

/// Properties given as attributes of a description, and as elements that hold text alone; the
/// first value of each is kept, in the order of the packet.
void collectSimpleProperties(const Tree& node, const std::map<std::string, std::string>& namespaces,
                             XmpTexts& texts) {
  for (const auto& [name, child] : node) {
    if (name == "<xmlattr>") {
      for (const auto& [attribute, value] : child) {
        if (const auto key = keyOf(attribute, namespaces)) texts.emplace(*key, value.data());
      }
    } else if (child.empty()) {
      if (const auto key = keyOf(name, namespaces)) texts.emplace(*key, child.data());
    } else {
      collectSimpleProperties(child, namespaces, texts);
    }
  }
}

/// The packet up to the end of its metadata, without the trailer that follows it, which some
/// cameras cut short.
std::string_view withoutTrailer(std::string_view packet) {
  constexpr std::string_view kEnd = "</x:xmpmeta>";
  const std::size_t end = packet.rfind(kEnd);
  return end == std::string_view::npos ? packet : packet.substr(0, end + kEnd.size());
}

/// What Exiv2 reads of the packet, or else its simple properties as texts.
void decodeXmp(const std::string& packet, const Path& file, Exiv2::XmpData& xmp, XmpTexts& texts) {
  if (packet.empty() || Exiv2::XmpParser::decode(xmp, packet) == 0) return;
  xmp.clear();
  Tree tree;
  std::istringstream text{std::string(withoutTrailer(packet))};
  try {
    boost::property_tree::read_xml(text, tree);
  } catch (const std::exception&) {
    logWarning("the XMP packet of the photo is not XML, so none of it is read: ", file);
    return;
  }
  std::map<std::string, std::string> namespaces;
  collectNamespaces(tree, namespaces);
  collectSimpleProperties(tree, namespaces, texts);
  logWarning("the XMP packet of the photo is malformed, so only its simple properties are read: ",
             file);
}

boost::optional<Eigen::Vector2i> pictureSizeOf(const Exiv2::Image& image) {
  if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0) return boost::none;
  return Eigen::Vector2i(image.pixelWidth(), image.pixelHeight());
}

template <class Fraction>
boost::optional<double> quotient(const Fraction& fraction) {
  if (fraction.second == 0) return boost::none;
  return static_cast<double>(fraction.first) / fraction.second;
}

boost::optional<double> component(const Exiv2::Metadatum& datum, long index) {
  if (index >= datum.count()) return boost::none;
  try {
    // `toRational` is signed, and would turn the upper half of the unsigned types negative.
    const Exiv2::Value& value = datum.value();
    if (const auto* fractions = dynamic_cast<const Exiv2::URationalValue*>(&value)) {
      return quotient(fractions->value_[index]);
    }
    if (const auto* integers = dynamic_cast<const Exiv2::ULongValue*>(&value)) {
      return static_cast<double>(integers->value_[index]);
    }
    return quotient(value.toRational(index));
  } catch (const std::exception&) {
    return boost::none;
  }
}

/// A number as Exiv2 reads an XMP text: a fraction of two integers ("-47/10", which thermal cameras
/// write for their angles), or a decimal number.
boost::optional<double> numberOfXmpText(const std::string& text) {
  const std::string trimmed = trimWhitespace(text);
  const std::size_t slash = trimmed.find('/');
  if (slash == std::string_view::npos) {
    const auto number = parseNumber<double>(trimmed);
    return number ? boost::optional<double>(*number) : boost::none;
  }
  const auto numerator = parseNumber<std::int32_t>(trimmed.substr(0, slash));
  const auto denominator = parseNumber<std::int32_t>(trimmed.substr(slash + 1));
  if (!numerator || !denominator) return boost::none;
  return quotient(std::pair(*numerator, *denominator));
}

}  // namespace

bool MetadataValues::Read(const Path& file) {
  prepareExiv2();
  exif_.clear();
  xmp_.clear();
  xmpTexts_.clear();
  pictureSize_.reset();
  // Exiv2 parses the packet as it reads the rest, so a file with a packet too large to parse in
  // time is not given to it.
  const auto packetBytes = largestXmpPacketBytes(file);
  if (packetBytes.value_or(0) > kMostXmpPacketBytes) {
    logWarning("XMP packet larger than ", kMostXmpPacketBytes, " bytes, metadata not read:", file);
    return false;
  }
  try {
    // Given a bare name, Exiv2 would take some for URLs or for standard input. This version takes
    // an I/O object only as a std::auto_ptr, which clang reports as deprecated.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#endif
    const auto image =
        Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(new Exiv2::FileIo(file.string())));
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    if (!image.get()) return false;
    image->readMetadata();
    Exiv2::XmpData xmp = image->xmpData();
    XmpTexts texts;
    if (xmp.empty()) {
      const std::string& segment = image->xmpPacket();
      decodeXmp(segment.empty() ? xmpPacketOfExif(image->exifData()) : segment, file, xmp, texts);
    }
    exif_ = image->exifData();
    xmp_ = std::move(xmp);
    xmpTexts_ = std::move(texts);
    pictureSize_ = pictureSizeOf(*image);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

boost::optional<std::string> MetadataValues::Text(std::string_view key) const {
  if (const auto found = xmpTexts_.find(key); found != xmpTexts_.end()) return found->second;
  const Exiv2::Metadatum* const datum = Find(key);
  if (!datum) return boost::none;
  const std::string text = datum->toString();
  return text.substr(0, text.find('\0'));
}

boost::optional<double> MetadataValues::Number(std::string_view key) const {
  if (const auto found = xmpTexts_.find(key); found != xmpTexts_.end()) {
    return numberOfXmpText(found->second);
  }
  const Exiv2::Metadatum* const datum = Find(key);
  return datum ? component(*datum, 0) : boost::none;
}

boost::optional<int> MetadataValues::Integer(std::string_view key) const {
  const auto number = Number(key);
  const auto whole = number ? truncateTo<int>(*number) : std::nullopt;
  if (!whole) return boost::none;
  return *whole;
}

std::vector<double> MetadataValues::Numbers(std::string_view key) const {
  std::vector<double> numbers;
  const Exiv2::Metadatum* const datum = Find(key);
  for (long index = 0; datum && index < datum->count(); ++index) {
    if (const auto number = component(*datum, index)) numbers.push_back(*number);
  }
  return numbers;
}

const Exiv2::Metadatum* MetadataValues::Find(std::string_view key) const {
  return startsWith(key, "Xmp.") ? findIn(xmp_, key) : findIn(exif_, key);
}

}  // namespace quiltmere
