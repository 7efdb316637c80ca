/*
 * Opens a file once, notes its size, and checks each read against that size before it touches the
 * stream.
 */
#include "core/scanformats/ScanFile.h"

#include "foundation/platform/FileSystem.h"

namespace quiltmere::core {

ScanFile::ScanFile(const Path& path) : path_(path) {
  const auto size = fileSize(path);
  if (size) stream_.open(path.string(), std::ios::binary);
  // Without a size the stream was never opened, so this test covers both failures and `size` has a
  // value below.
  if (!stream_.is_open()) throwDamage("the file cannot be opened");
  size_ = *size;
}

void ScanFile::Read(std::uint64_t offset, std::uint64_t count, std::string& bytes) {
  // The sum of both numbers could wrap around, so the count is compared with what is left: of 100
  // bytes, offset 90 leaves 10, and a count of 20 fails.
  if (offset > size_ || count > size_ - offset) throwDamage("the file is cut short");
  bytes.resize(count);
  // Seeking and reading share one stream position, so no other thread may come between them.
  const std::lock_guard lock(streamMutex_);
  if (!stream_.seekg(offset).read(bytes.data(), count)) throwDamage("reading failed at ", offset);
}

std::string ScanFile::Read(std::uint64_t offset, std::uint64_t count) {
  std::string bytes;
  Read(offset, count, bytes);
  return bytes;
}

}  // namespace quiltmere::core
