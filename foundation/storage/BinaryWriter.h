#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quiltmere {

/// Writes little-endian values, in the forms that `BinaryReader` reads.
class BinaryWriter {
 public:
  /// Collects the bytes in memory, for `TakeBytes`.
  BinaryWriter() = default;
  /// Passes the bytes on to a stream in large pieces. End with `Flush`.
  explicit BinaryWriter(std::ostream& stream) : stream_(&stream) {}

  /// A number or an enumeration, as wide as its type: name the type where it matters.
  template <class T>
  void Write(T value) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    WriteBytes({reinterpret_cast<const char*>(&value), sizeof value});
  }

  void WriteCount(std::uint64_t count) { Write(count); }

  /// The items as they lie in memory, without a count.
  template <class T>
  void WriteArray(const std::vector<T>& items) {
    WriteBytes({reinterpret_cast<const char*>(items.data()), items.size() * sizeof(T)});
  }

  void WriteBytes(std::string_view bytes) {
    if (stream_ && buffer_.size() + bytes.size() > kBufferBytes) return WriteThrough(bytes);
    buffer_ += bytes;
  }

  /// A 64-bit count, then the bytes or the UTF-16 units.
  void WriteString(std::string_view text);
  void WriteWideString(std::wstring_view text);

  /// Appends `filler` until the size is a multiple of `alignment`.
  void PadTo(std::size_t alignment, char filler = '\0');

  /// The number of bytes written so far.
  std::uint64_t Size() const { return passedOn_ + buffer_.size(); }

  /// Passes the last bytes on; false when the stream has failed at any point.
  [[nodiscard]] bool Flush();

  std::string TakeBytes() { return std::move(buffer_); }

 private:
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  void WriteThrough(std::string_view bytes);

  std::ostream* stream_ = nullptr;
  std::string buffer_;
  std::uint64_t passedOn_ = 0;
};

}  // namespace quiltmere
