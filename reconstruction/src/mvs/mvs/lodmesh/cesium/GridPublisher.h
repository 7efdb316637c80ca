#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/text/TreeValues.h"
#include "mvs/lodmesh/cesium/GeographicCell.h"

namespace quiltmere::mvs {

/// Moves one tile's files into the grid that all tiles of a global tileset share. The names that it
/// chooses stay free only while the root tileset's lock is held. A call that fails has logged why.
class GridPublisher {
 public:
  /// The two folders may be the same.
  GridPublisher(const Path& dataFolder, const Path& sceneFolder)
      : dataFolder_(dataFolder), sceneFolder_(sceneFolder) {}

  /// Renames a file in the cell's folder below the data folder to its column and a running number,
  /// as "684001.b3dm", and copies it to the scene. `file` follows the renaming.
  bool PublishContent(Path& file, const GeographicCell& cell);

  /// Rewrites a tileset document's links to the new names, and copies it to the scene.
  bool PublishTileset(const Path& file) const;

  /// The content that the scene's copies of these tileset documents link now, before they are
  /// published again: only files in the grid, by their links.
  std::set<std::string> LinkedContent(const std::vector<Path>& tilesets) const;
  /// Removes, from the data folder and the scene, the files of those links that nothing that this
  /// publisher has published links. A file that cannot be removed gives a WARNING line.
  void RemoveUnlinked(const std::set<std::string>& links) const;

 private:
  struct Row {
    /// The files found before the first was published.
    std::vector<std::string> listed;
    std::set<std::string> taken;
    std::map<std::int32_t, std::uint64_t> lastNumbers;
  };

  Row* OpenRow(const Path& folder);
  std::optional<std::string> ChooseName(const GeographicCell& cell);
  bool RewriteContentUrls(Tree& tile) const;
  Path SceneCopyOf(const Path& tileset) const;

  Path dataFolder_;
  Path sceneFolder_;
  std::map<Path, Row> rows_;
  /// New links by old ones.
  std::map<std::string, std::string> renamedFiles_;
};

}  // namespace quiltmere::mvs
