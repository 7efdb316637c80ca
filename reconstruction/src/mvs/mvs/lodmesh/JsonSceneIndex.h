#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/text/TreeValues.h"
#include "mvs/lodmesh/SharedIndex.h"

namespace quiltmere::mvs {

enum class Backslashes { ToSlashes, Keep };

/// A path as root indexes link it: with '_' for each blank.
std::string NormalizeUrl(std::string text, Backslashes backslashes = Backslashes::ToSlashes);

/// Gives a tileset the version "1.0", which parsing would have turned into a number.
void setTilesetVersion(Tree& tileset);

/// The content of a root index that is a JSON document with a list of entries. An entry belongs to
/// the tile whose name is the stem of the file that it links. Other keys are carried along.
class JsonSceneIndex {
 public:
  enum class Kind {
    /// The root tileset of either form of 3D Tiles; the list is "root.children".
    Tileset,
    /// The ".scp" file; the list is "tiles".
    S3M,
  };

  JsonSceneIndex(Kind kind, const Tree& document) : kind_(kind), document_(document) {}

  /// None, with an ERROR line, when the text is no such index.
  static std::optional<JsonSceneIndex> Parse(Kind kind, const std::string& text);
  /// Parses a file whose lock is held.
  static std::optional<JsonSceneIndex> Read(Kind kind, const SharedIndex& file);

  bool HasEntries() const;
  /// Appends a tile's entry, in place of any earlier one.
  void Enter(const std::wstring& tileName, const Tree& entry);
  /// Appends the entries that another index has for these tiles, in its order.
  void AdoptEntries(const JsonSceneIndex& other, const std::vector<std::wstring>& tileNames);

  /// The text of the file, with bare numbers. None, with an ERROR line, when JSON cannot express
  /// it.
  std::optional<std::string> Format() const;
  /// Replaces a file whose lock is held.
  bool Commit(SharedIndex& file) const;

 private:
  const char* ListKey() const { return kind_ == Kind::Tileset ? "root.children" : "tiles"; }
  /// The list, which is made when it is missing.
  Tree& Entries();
  /// The name in the entry's link, as `NormalizeUrl` gives it; empty when it is no tile's entry.
  std::string TileOf(const Tree& entry) const;

  Kind kind_;
  Tree document_;
};

/// Locks the index file, enters the tile and commits. After a failure the file is as it was.
bool enterTile(JsonSceneIndex::Kind kind, const Path& indexFile, LockType lockType,
               const std::wstring& tileName, const Tree& entry);

}  // namespace quiltmere::mvs
