/*
 * Parses a file's XML section into a tree when it is opened, and answers questions about its scans
 * from that tree.
 */
#include "core/scanformats/e57/E57File.h"

namespace quiltmere::core {

// Members are initialised in the order of their declaration, and each needs the one before: the
// XML comes through `pages_`, and `scans_` points into `root_`.
E57File::E57File(const Path& path)
    : pages_(path), root_(parseE57Xml(pages_.ReadXml())), scans_(root_.Find("data3D")) {}

std::unique_ptr<E57File> E57File::Open(const Path& path) {
  return reportDamage(path, [&] { return std::unique_ptr<E57File>(new E57File(path)); });
}

std::optional<std::size_t> E57File::GetScanCount() const {
  return scans_ ? std::optional(scans_->children.size()) : std::nullopt;
}

// Needs the list of scans, so call it only after `GetScanCount` has given a number.
std::optional<E57Scan> E57File::ReadScanHeader(std::size_t index) const {
  return reportDamage(pages_.GetPath(),
                      [&] { return std::optional(readE57ScanHeader(scans_->children.at(index))); });
}

}  // namespace quiltmere::core
