#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "mvs/lodmesh/JsonDocument.h"

namespace quiltmere::mvs {

/// Writes files into a scene layer's folder, and makes the folders they need. Each finished file is
/// appended to `filePairs`, with the same path below `archivePrefix`. A failure is logged.
class I3SLayerFolder {
 public:
  I3SLayerFolder(const Path& folder, const Path& archivePrefix,
                 std::vector<std::pair<Path, Path>>& filePairs)
      : folder_(folder), archivePrefix_(archivePrefix), filePairs_(filePairs) {}

  /// Writes one of a node's documents at its `ResourcePath`.
  template <class Document>
  bool Save(const Document& document) {
    Tree tree;
    writeTree(tree, document);
    return SaveJson(document.ResourcePath(), tree, JsonLayout::Compact);
  }

  bool SaveJson(const Path& relativePath, const Tree& document, JsonLayout layout);
  bool SaveBytes(const Path& relativePath, std::string_view bytes);

 private:
  Path folder_;
  Path archivePrefix_;
  std::vector<std::pair<Path, Path>>& filePairs_;
};

}  // namespace quiltmere::mvs
