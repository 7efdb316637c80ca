#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

#include "foundation/platform/Path.h"
#include "foundation/text/Log.h"

// What the readers share. Inside them damage is an exception, so that the decoders' inner loops
// have no results to pass up; their public functions turn it into a log line with `reportDamage`.

namespace quiltmere::core {

template <class... Values>
[[noreturn, gnu::cold]] void throwDamage(const Values&... reason) {
  throw std::runtime_error(concat(reason...));
}

/// Runs `body`. An exception becomes an ERROR line that names the file, and the result type's empty
/// value.
template <class Body>
auto reportDamage(const Path& file, const Body& body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& error) {
    logError("cannot read ", quotedPath(file), ": ", error.what());
  }
  return {};
}

/// The little-endian value at a place that the caller has checked.
template <class T>
T loadValue(const char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <class T>
void storeValue(char* bytes, T value) {
  std::memcpy(bytes, &value, sizeof value);
}

/// A file that is read piece by piece, at offsets that cannot be trusted. Threads may share it.
class ScanFile {
 public:
  /// Throws when the file cannot be opened.
  explicit ScanFile(const Path& path);

  const Path& GetPath() const { return path_; }
  std::uint64_t Size() const { return size_; }

  /// Replaces `bytes`. Throws, before it allocates, when the file ends too soon.
  void Read(std::uint64_t offset, std::uint64_t count, std::string& bytes);
  std::string Read(std::uint64_t offset, std::uint64_t count);

  template <class T>
  T ReadValue(std::uint64_t offset) {
    return loadValue<T>(Read(offset, sizeof(T)).data());
  }

 private:
  Path path_;
  std::uint64_t size_ = 0;
  std::mutex streamMutex_;
  std::ifstream stream_;
};

}  // namespace quiltmere::core
