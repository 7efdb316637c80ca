/*
 * Keeps tiles in order and stores each as a child node. Add drops null, so the loops here use the
 * tiles without a check.
 */
#include "master/reconstruction/TileList.h"

#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {
namespace {

constexpr char kTileKey[] = "Tile";

}  // namespace

TileList::TileList(Reconstruction* owner) : owner_(owner) {}

// The order is kept, so a clone has the same index as its tile.
TileList TileList::Clone() const {
  TileList clones(owner_.get());
  for (const auto& tile : tiles_) clones.Add(tile->Clone());
  return clones;
}

void TileList::Add(Tile* tile) {
  if (tile) tiles_.emplace_back(tile);
}

bool readTree(const Tree& node, TileList& tiles) {
  for (const auto& [key, child] : node) {
    // Other children are skipped. Each new tile gets the list's owner, and the tiles already in
    // the list stay before it.
    if (key == kTileKey)
      readTree(child, *tiles.tiles_.emplace_back(Tile::Create(tiles.owner_.get())));
  }
  return true;
}

void writeTree(Tree& node, const TileList& tiles) {
  for (const auto& tile : tiles.tiles_) addTreeValue(node, kTileKey, *tile);
}

}  // namespace quiltmere::master
