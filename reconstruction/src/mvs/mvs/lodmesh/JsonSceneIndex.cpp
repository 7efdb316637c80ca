/*
 * Keeps the list of tiles in a root index, which is a JSON document shared by the writers of many
 * tiles. Entries are matched to tiles by the stem of the file they link, with tile names and links
 * normalized alike. `enterTile` shows the full path: lock the file, read and parse it, replace the
 * tile's entry, then format and commit.
 */
#include "mvs/lodmesh/JsonSceneIndex.h"

#include <algorithm>
#include <set>

#include "foundation/text/Log.h"
#include "mvs/lodmesh/JsonDocument.h"

namespace quiltmere::mvs {
namespace {

std::string linkedName(const std::wstring& tileName) { return NormalizeUrl(toUTF8(tileName)); }

// The link is normalized first, so that a backslash also ends a folder name: "Data\\Tile 1.json"
// gives "Tile_1". A missing link gives an empty name.
std::string stemAt(const Tree& tree, std::string_view urlKey) {
  const Tree* url = findChild(tree, urlKey);
  return url ? Path(NormalizeUrl(url->data())).stem().string() : "";
}

bool lacksChildren(const Tree::value_type& entry) { return !findChild(entry.second, "children"); }

}  // namespace

std::string NormalizeUrl(std::string text, Backslashes backslashes) {
  if (backslashes == Backslashes::ToSlashes) std::replace(text.begin(), text.end(), '\\', '/');
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

void setTilesetVersion(Tree& tileset) { tileset.put("asset.version", jsonString("1.0")); }

std::optional<JsonSceneIndex> JsonSceneIndex::Parse(Kind kind, const std::string& text) {
  const std::optional<Tree> document = parseJsonDocument(text);
  if (!document) return std::nullopt;
  JsonSceneIndex index(kind, *document);
  const Tree* list = findChild(*document, index.ListKey());
  // A missing list is accepted, as `Entries` makes it on demand, but one entry without children
  // rejects the whole tileset.
  if (kind == Kind::Tileset && list && std::any_of(list->begin(), list->end(), lacksChildren)) {
    logError("No such node (children)");
    return std::nullopt;
  }
  return index;
}

std::optional<JsonSceneIndex> JsonSceneIndex::Read(Kind kind, const SharedIndex& file) {
  const auto text = file.Read();
  return text ? Parse(kind, *text) : std::nullopt;
}

bool JsonSceneIndex::HasEntries() const {
  const Tree* list = findChild(document_, ListKey());
  return list && !list->empty();
}

// Any number of earlier entries for the tile are removed, and the new one goes to the end of the
// list.
void JsonSceneIndex::Enter(const std::wstring& tileName, const Tree& entry) {
  const std::string tile = linkedName(tileName);
  Tree& list = Entries();
  for (auto old = list.begin(); old != list.end();) {
    old = TileOf(old->second) == tile ? list.erase(old) : std::next(old);
  }
  addTreeValue(list, "", entry);
}

// Unlike `Enter`, this removes nothing, so a tile that already has an entry here ends up with
// both.
void JsonSceneIndex::AdoptEntries(const JsonSceneIndex& other,
                                  const std::vector<std::wstring>& tileNames) {
  // Ensures that the list dereferenced below exists.
  if (!other.HasEntries()) return;
  std::set<std::string> wanted;
  for (const std::wstring& name : tileNames) wanted.insert(linkedName(name));
  for (const auto& [key, entry] : *findChild(other.document_, other.ListKey())) {
    if (wanted.count(other.TileOf(entry)) > 0) addTreeValue(Entries(), "", entry);
  }
}

std::optional<std::string> JsonSceneIndex::Format() const {
  // The version is set on a copy, which leaves the index itself unchanged.
  Tree document = document_;
  if (kind_ == Kind::Tileset) setTilesetVersion(document);
  return formatJson(document, kind_ == Kind::Tileset ? JsonLayout::Pretty : JsonLayout::Compact);
}

bool JsonSceneIndex::Commit(SharedIndex& file) const {
  const auto text = Format();
  return text && file.Commit(*text);
}

Tree& JsonSceneIndex::Entries() {
  Tree* list = findChild(document_, ListKey());
  return list ? *list : addChild(document_, ListKey());
}

std::string JsonSceneIndex::TileOf(const Tree& entry) const {
  if (kind_ == Kind::S3M) return stemAt(entry, "url");
  const Tree* children = findChild(entry, "children");
  // A tile's entry in a tileset wraps exactly one child, which has the link. With none or several,
  // the entry is taken to belong to no tile.
  return children && children->size() == 1 ? stemAt(children->front().second, "content.url") : "";
}

bool enterTile(JsonSceneIndex::Kind kind, const Path& indexFile, LockType lockType,
               const std::wstring& tileName, const Tree& entry) {
  SharedIndex file(indexFile, lockType);
  // The lock must come before the read. Two writers that read the same text would each add their
  // own tile, and the later commit would drop the other's.
  if (!file.Lock()) return false;
  auto index = JsonSceneIndex::Read(kind, file);
  if (!index) return false;
  index->Enter(tileName, entry);
  return index->Commit(file);
}

}  // namespace quiltmere::mvs
