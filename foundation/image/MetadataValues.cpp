#include "foundation/image/MetadataValues.h"

#include <mutex>

#include <exiv2/basicio.hpp>
#include <exiv2/error.hpp>
#include <exiv2/image.hpp>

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

/// Compares the keys as text, because Exiv2's own look-up throws for an XMP prefix that no file has
/// declared yet.
template <class Data>
const Exiv2::Metadatum* findIn(const Data& data, std::string_view key) {
  for (const auto& datum : data) {
    if (datum.key() == key) return &datum;
  }
  return nullptr;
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
    exif_ = image->exifData();
    xmp_ = image->xmpData();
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
