#pragma once

#include <memory>
#include <optional>

#include "core/scanformats/e57/E57Pages.h"
#include "core/scanformats/e57/E57Scan.h"
#include "core/scanformats/e57/E57Xml.h"

namespace quiltmere::core {

/// An open E57 file, whose points an `E57PointReader` reads. Every failure has written an ERROR
/// line.
class E57File {
 public:
  /// Null when the header or the XML section is damaged.
  static std::unique_ptr<E57File> Open(const Path& path);

  /// None when the file has no list of scans at all.
  std::optional<std::size_t> GetScanCount() const;
  /// For an index below the count. None when the description is damaged.
  std::optional<E57Scan> ReadScanHeader(std::size_t index) const;

 private:
  friend class E57PointReader;

  explicit E57File(const Path& path);

  E57Pages pages_;
  E57Element root_;
  /// Inside `root_`, or null.
  const E57Element* scans_;
};

}  // namespace quiltmere::core
