#include "foundation/image/MetadataValues.h"

#include <mutex>

#include <exiv2/basicio.hpp>
#include <exiv2/error.hpp>
#include <exiv2/image.hpp>

#include "foundation/image/XmpPacketSize.h"
#include "foundation/text/Log.h"
#include "foundation/text/Text.h"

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

/// The kinds of value that the EXIF standard gives the tags read here.
enum class Kind { kText, kInteger, kFraction };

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
    {"Exif.GPSInfo.GPSAltitudeRef", Kind::kInteger, 1},
    {"Exif.GPSInfo.GPSAltitude", Kind::kFraction, 1},
    {"Exif.Canon.FocalLength", Kind::kInteger, kAnyCount},
};

bool isOfKind(Exiv2::TypeId type, Kind kind) {
  switch (kind) {
    case Kind::kText:
      return type == Exiv2::asciiString;
    case Kind::kInteger:
      // Writers pick any unsigned width for a count or a size, and readers take them all.
      return type == Exiv2::unsignedByte || type == Exiv2::unsignedShort ||
             type == Exiv2::unsignedLong;
    case Kind::kFraction:
      return type == Exiv2::unsignedRational;
  }
  return false;
}

bool hasItsShape(const Exiv2::Exifdatum& datum) {
  for (const EntryShape& shape : kEntryShapes) {
    if (datum.key() != shape.key) continue;
    return isOfKind(datum.typeId(), shape.kind) &&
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

/// The XMP packet of the EXIF main directory. TIFF files keep their XMP there by the standard, and
/// some drone cameras do so in JPEG files too.
Exiv2::XmpData xmpOfExif(const Exiv2::ExifData& exif) {
  Exiv2::XmpData xmp;
  const auto packet = exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
  if (packet == exif.end() || packet->size() == 0 ||
      static_cast<std::size_t>(packet->size()) > kMostXmpPacketBytes ||
      (packet->typeId() != Exiv2::unsignedByte && packet->typeId() != Exiv2::undefined)) {
    return xmp;
  }
  std::string text(static_cast<std::size_t>(packet->size()), '\0');
  packet->copy(reinterpret_cast<Exiv2::byte*>(text.data()), Exiv2::invalidByteOrder);
  // A packet that does not parse gives no values rather than some of them.
  if (Exiv2::XmpParser::decode(xmp, text.substr(0, text.find('\0'))) != 0) xmp.clear();
  return xmp;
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

}  // namespace

bool MetadataValues::Read(const Path& file) {
  prepareExiv2();
  exif_.clear();
  xmp_.clear();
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
    Exiv2::XmpData xmp =
        image->xmpPacket().empty() ? xmpOfExif(image->exifData()) : image->xmpData();
    exif_ = image->exifData();
    xmp_ = std::move(xmp);
    pictureSize_ = pictureSizeOf(*image);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

boost::optional<std::string> MetadataValues::Text(std::string_view key) const {
  const Exiv2::Metadatum* const datum = Find(key);
  if (!datum) return boost::none;
  const std::string text = datum->toString();
  return text.substr(0, text.find('\0'));
}

boost::optional<double> MetadataValues::Number(std::string_view key) const {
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
