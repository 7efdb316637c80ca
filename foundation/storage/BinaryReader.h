#pragma once

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quiltmere {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "files hold values as they lie in memory");

/// Reads little-endian values from bytes that cannot be trusted.
///
/// Failure is sticky: a read past the end, or of a count that the remaining bytes cannot honour,
/// gives zero, as does every read after it. So read a whole record, then ask `Ok`.
class BinaryReader {
 public:
  /// Reads from memory, which must outlive the reader.
  explicit BinaryReader(std::string_view bytes);
  /// Reads ahead from a stream that holds at most `size` more bytes (its file's size will do).
  BinaryReader(std::istream& stream, std::uint64_t size);
  BinaryReader(const BinaryReader&) = delete;
  BinaryReader& operator=(const BinaryReader&) = delete;

  bool Ok() const { return ok_; }
  /// Fails the reader, for content that makes no sense. Gives false.
  bool Fail();
  /// At most this many bytes are left.
  std::uint64_t Remaining() const { return window_.size() + unfetched_; }

  /// A number or an enumeration; a bool is one byte.
  template <class T>
  T Read() {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    if constexpr (std::is_same_v<T, bool>) {
      return Read<std::uint8_t>() != 0;
    } else {
      T value{};
      ReadBytes(&value, sizeof value);
      return value;
    }
  }

  template <class T>
  bool Read(T& value) {
    value = Read<T>();
    return ok_;
  }

  bool ReadBytes(void* target, std::size_t count) {
    if (count == 0 || count > window_.size()) return ReadBeyondWindow(target, count);
    std::memcpy(target, window_.data(), count);
    window_.remove_prefix(count);
    return true;
  }

  bool Skip(std::uint64_t count);

  /// Whether `count` items of at least `itemBytes` each can still follow; fails the reader if not.
  /// Ask before allocating.
  bool Expect(std::uint64_t count, std::size_t itemBytes) {
    return ok_ && (count <= Remaining() / itemBytes || Fail());
  }

  /// A count stored as type `Stored`, checked with `Expect`.
  template <class Stored = std::uint64_t>
  std::size_t ReadCount(std::size_t itemBytes) {
    const auto count = static_cast<std::uint64_t>(Read<Stored>());
    return Expect(count, itemBytes) ? count : 0;
  }

  /// Replaces `items` by `count` items that are stored as they lie in memory.
  template <class T>
  bool ReadArray(std::vector<T>& items, std::uint64_t count) {
    items.resize(Expect(count, sizeof(T)) ? count : 0);
    return ReadBytes(items.data(), items.size() * sizeof(T));
  }

  /// The next `count` bytes.
  std::string ReadText(std::uint64_t count);
  /// The next `units` UTF-16 units.
  std::wstring ReadWideText(std::uint64_t units);
  /// A 64-bit count, then that many bytes or UTF-16 units.
  std::string ReadString() { return ReadText(Read<std::uint64_t>()); }
  std::wstring ReadWideString() { return ReadWideText(Read<std::uint64_t>()); }

 private:
  bool ReadBeyondWindow(void* target, std::size_t count);
  /// Takes up to `count` bytes, fetching when the window is empty; fails when there are none.
  std::string_view TakeSome(std::uint64_t count);

  std::string_view window_;
  std::istream* stream_ = nullptr;
  std::uint64_t unfetched_ = 0;
  std::vector<char> buffer_;
  bool ok_ = true;
};

}  // namespace quiltmere
