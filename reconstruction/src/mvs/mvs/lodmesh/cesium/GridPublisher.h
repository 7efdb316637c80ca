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

  Path dataFolder_;
  Path sceneFolder_;
  std::map<Path, Row> rows_;
  /// New links by old ones.
  std::map<std::string, std::string> renamedFiles_;
};

}  // namespace quiltmere::mvs
