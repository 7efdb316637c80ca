#pragma once

#include <cstdint>
#include <string>

#include "core/scanformats/ScanFile.h"

namespace quiltmere::core {

/// An E57 file as pages that each end in a checksum. A *physical* offset counts the bytes of the
/// file, and a *logical* one leaves the checksums out. Every function throws on damage.
class E57Pages {
 public:
  explicit E57Pages(const Path& path);

  const Path& GetPath() const { return file_.GetPath(); }
  std::uint64_t LogicalSize() const;
  static std::uint64_t ToLogical(std::uint64_t physicalOffset);

  /// Replaces `bytes`, after checking every page that they come from.
  void Read(std::uint64_t logicalOffset, std::uint64_t count, std::string& bytes);

  /// The text that describes the file's content.
  std::string ReadXml();

 private:
  ScanFile file_;
  std::uint64_t xmlOffset_ = 0;
  std::uint64_t xmlLength_ = 0;
  std::string pages_;
};

}  // namespace quiltmere::core
