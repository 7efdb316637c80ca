#pragma once

#include <chrono>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The enciphered file container: a 48-byte header, then the payload under AES-256-CTR up to the end
// of the file. It has no checksum, so damage shows only when the payload is parsed. A container is
// written or read once, from start to end, by one thread.

namespace quiltmere {

class ContainerCipher;

class Filtering_Streambuf : public std::streambuf {
 public:
  /// Reads and checks the header. A refusal is told on the standard error stream.
  Filtering_Streambuf(std::istream& source, bool unbuffered);
  /// Writes the header, stamped with the time of day of `now`.
  Filtering_Streambuf(std::ostream& target, bool unbuffered,
                      std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
  ~Filtering_Streambuf() override;

  /// Whether the header was accepted, or written.
  bool IsValid() const { return cipher_ != nullptr; }

 protected:
  int_type underflow() override;
  int_type overflow(int_type character) override;
  int sync() override;

 private:
  /// Enciphers the first `count` bytes of the buffer into the wrapped stream.
  bool Push(std::streamsize count);

  std::ios& wrapped_;
  std::unique_ptr<ContainerCipher> cipher_;
  std::vector<char> buffer_;
};

/// Deciphers the container that starts at the current position of `source`. A refused header fails
/// the stream at once.
class Filtering_IStream : public std::istream {
 public:
  explicit Filtering_IStream(std::istream& source, bool unbuffered = false);

  bool IsValid() const { return buffer_.IsValid(); }

 private:
  Filtering_Streambuf buffer_;
};

/// Writes a container into `target`. Flushing or destroying this stream hands over the last bytes;
/// when `target` does not take them all, both streams fail.
class Filtering_OStream : public std::ostream {
 public:
  explicit Filtering_OStream(std::ostream& target, bool unbuffered = false);

 private:
  Filtering_Streambuf buffer_;
};

/// A whole container in memory, and back; none when the stream fails or the header is refused.
std::optional<std::string> encipher(std::string_view payload);
std::optional<std::string> decipher(std::string_view container);

}  // namespace quiltmere
