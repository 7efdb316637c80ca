#pragma once

#include <cstddef>
#include <vector>

#include "General/Common/RefPtr.h"
#include "master/reconstruction/Tile.h"

namespace quiltmere::master {

/// Tiles in order, none of them null. A copy of the list shares the tiles.
class TileList {
 public:
  /// The owner is that of the tiles which are read into the list.
  explicit TileList(Reconstruction* owner);

  /// A list of clones.
  TileList Clone() const;

  /// Null is ignored.
  void Add(Tile* tile);
  void Clear() { tiles_.clear(); }
  bool IsEmpty() const { return tiles_.empty(); }

  std::size_t size() const { return tiles_.size(); }
  Tile* operator[](std::size_t index) const { return tiles_[index].get(); }
  auto begin() const { return tiles_.begin(); }
  auto end() const { return tiles_.end(); }

 private:
  friend bool readTree(const Tree& node, TileList& tiles);
  friend void writeTree(Tree& node, const TileList& tiles);

  OwnerPtr<Reconstruction> owner_;
  std::vector<RefPtr<Tile>> tiles_;
};

/// Appends to the list.
bool readTree(const Tree& node, TileList& tiles);
void writeTree(Tree& node, const TileList& tiles);

}  // namespace quiltmere::master
