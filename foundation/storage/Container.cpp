#include "foundation/storage/Container.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "foundation/platform/Host.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/storage/ContainerCipher.h"
#include "foundation/storage/MemoryInput.h"

namespace quiltmere {
namespace {

using Iv = ContainerCipher::Iv;

constexpr std::size_t kBufferBytes = 32 * 1024;
constexpr std::int32_t kFormatWord = 0;
constexpr std::int32_t kIvBytes = sizeof(Iv);
constexpr std::int32_t kMaxStoredIvBytes = 4096;

/// Milliseconds since midnight UTC, in whole seconds. Never 0, which readers refuse.
std::uint64_t timeStamp(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const seconds timeOfDay = floor<seconds>(now.time_since_epoch()) % hours(24);
  return milliseconds(std::max(timeOfDay, seconds(1))).count();
}

std::string makeHeader(std::uint64_t stamp, const Iv& iv) {
  BinaryWriter header;
  header.Write(kFormatWord);
  header.Write(stamp);
  header.Write(stamp & 0xFFFFFFFF);
  header.Write(stamp >> 32);
  header.Write(kIvBytes);
  header.WriteBytes({iv.data(), iv.size()});
  return header.TakeBytes();
}

/// Reads exactly the value's bytes; a `BinaryReader` would read ahead into the payload.
template <class T>
bool readRaw(std::istream& source, T& value) {
  return !source.read(reinterpret_cast<char*>(&value), sizeof value).fail();
}

std::optional<Iv> readHeader(std::istream& source) {
  std::int32_t formatWord = 0;
  std::uint64_t stamp = 0, low = 0, high = 0;
  if (!(readRaw(source, formatWord) && readRaw(source, stamp) && readRaw(source, low) &&
        readRaw(source, high) && stamp != 0 && (high << 32 | low) == stamp)) {
    std::cerr << "data format invalid" << std::endl;
    return std::nullopt;
  }
  std::int32_t ivBytes = 0;
  if (!readRaw(source, ivBytes) || ivBytes < kIvBytes || ivBytes > kMaxStoredIvBytes) {
    std::cerr << "iv size error" << std::endl;
    return std::nullopt;
  }
  std::vector<char> stored(ivBytes);
  source.read(stored.data(), ivBytes);
  Iv iv;
  std::copy_n(stored.begin(), iv.size(), iv.begin());
  return iv;
}

}  // namespace

Filtering_Streambuf::Filtering_Streambuf(std::istream& source, bool unbuffered)
    : wrapped_(source), buffer_(unbuffered ? 1 : kBufferBytes) {
  if (const auto iv = readHeader(source)) cipher_ = std::make_unique<ContainerCipher>(*iv);
}

Filtering_Streambuf::Filtering_Streambuf(std::ostream& target, bool unbuffered,
                                         std::chrono::system_clock::time_point now)
    : wrapped_(target), buffer_(unbuffered ? 1 : kBufferBytes) {
  Iv iv;
  getRandomBytes(iv.size()).copy(iv.data(), iv.size());
  cipher_ = std::make_unique<ContainerCipher>(iv);
  target << makeHeader(timeStamp(now), iv) << std::flush;
  // The last byte is kept for the character that overflows.
  setp(&buffer_.front(), &buffer_.back());
}

Filtering_Streambuf::~Filtering_Streambuf() {
  try {
    Filtering_Streambuf::sync();
  } catch (const std::exception&) {
    // The wrapped stream throws when it fails, and its state tells its owner as much.
  }
}

Filtering_Streambuf::int_type Filtering_Streambuf::underflow() {
  if (!IsValid()) return traits_type::eof();
  char* const start = buffer_.data();
  const std::streamsize count = wrapped_.rdbuf()->sgetn(start, buffer_.size());
  cipher_->Apply(start, start, count);
  setg(start, start, start + count);
  return count > 0 ? traits_type::to_int_type(*start) : traits_type::eof();
}

Filtering_Streambuf::int_type Filtering_Streambuf::overflow(int_type character) {
  if (!pbase()) return traits_type::eof();
  std::streamsize count = pptr() - pbase();
  if (character != traits_type::eof()) buffer_[count++] = traits_type::to_char_type(character);
  setp(pbase(), epptr());
  return Push(count) ? traits_type::not_eof(character) : traits_type::eof();
}

int Filtering_Streambuf::sync() {
  return pbase() && Filtering_Streambuf::overflow(traits_type::eof()) == traits_type::eof() ? -1
                                                                                            : 0;
}

bool Filtering_Streambuf::Push(std::streamsize count) {
  if (wrapped_.fail()) return false;
  cipher_->Apply(buffer_.data(), buffer_.data(), count);
  std::streambuf& target = *wrapped_.rdbuf();
  const bool unbuffered = buffer_.size() == 1;
  if (target.sputn(buffer_.data(), count) != count || (unbuffered && target.pubsync() != 0)) {
    wrapped_.setstate(std::ios::badbit);
  }
  return !wrapped_.fail();
}

Filtering_IStream::Filtering_IStream(std::istream& source, bool unbuffered)
    : std::istream(nullptr), buffer_(source, unbuffered) {
  imbue(std::locale::classic());
  rdbuf(&buffer_);
  if (!IsValid()) setstate(std::ios::failbit);
}

Filtering_OStream::Filtering_OStream(std::ostream& target, bool unbuffered)
    : std::ostream(nullptr), buffer_(target, unbuffered) {
  imbue(std::locale::classic());
  rdbuf(&buffer_);
  if (target.fail()) setstate(std::ios::badbit);
}

std::optional<std::string> encipher(std::string_view payload) {
  std::ostringstream container;
  Filtering_OStream stream(container);
  if (!(stream << payload << std::flush)) return std::nullopt;
  return container.str();
}

std::optional<std::string> decipher(std::string_view container) {
  MemoryInput source(container);
  Filtering_IStream stream(source);
  if (!stream.IsValid()) return std::nullopt;
  std::string payload(container.size(), '\0');
  payload.resize(stream.read(payload.data(), payload.size()).gcount());
  return payload;
}

}  // namespace quiltmere
