#include "mvs/lodmesh/cesium/GridPublisher.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>

#include "foundation/platform/FileSystem.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/JsonDocument.h"
#include "mvs/lodmesh/JsonSceneIndex.h"

namespace quiltmere::mvs {
namespace {

constexpr std::chrono::seconds kFileTimeout{120};

/// The highest number that follows the column's digits in any of the names.
std::uint64_t highestNumber(const std::vector<std::string>& names, std::int32_t column) {
  const std::string prefix = std::to_string(column);
  std::uint64_t highest = 0;
  for (const std::string& name : names) {
    if (!startsWith(name, prefix)) continue;
    std::uint64_t number = 0;
    std::from_chars(name.data() + prefix.size(), name.data() + name.size(), number);
    highest = std::max(highest, number);
  }
  return highest;
}

/// A document from the scene may link anything: only content files inside the grid count.
void collectContentUrls(const Tree& tile, std::set<std::string>& urls) {
  if (const Tree* url = findChild(tile, "content.url")) {
    const Path link(url->data());
    if (link.extension() == ".b3dm" && staysInsideFolder(link)) urls.insert(url->data());
  }
  if (const Tree* children = findChild(tile, "children")) {
    for (const auto& child : *children) collectContentUrls(child.second, urls);
  }
}

bool copyUnlessSame(const Path& source, const Path& target, IfExists ifExists) {
  return isSameFile(source, target) || copyFileWithRetry(source, target, ifExists, kFileTimeout);
}

}  // namespace

bool GridPublisher::PublishContent(Path& file, const GeographicCell& cell) {
  const std::string oldUrl = (cell.Folder() / file.filename()).string();
  // A node that was written twice is listed twice.
  if (renamedFiles_.count(oldUrl) > 0) return true;
  const auto name = ChooseName(cell);
  if (!name) return false;

  const Path url = cell.Folder() / *name;
  if (!renameFileWithRetry(file, dataFolder_ / url, kFileTimeout)) return false;
  file = dataFolder_ / url;
  renamedFiles_[oldUrl] = url.string();
  return copyUnlessSame(file, sceneFolder_ / url, IfExists::Fail) ||
         fail("copy file failed:", sceneFolder_ / url);
}

bool GridPublisher::PublishTileset(const Path& file) const {
  auto text = readFile(file);
  if (!text) return fail("open file failed:", file);
  auto tileset = parseJsonDocument(*text);
  if (!tileset) return false;
  setTilesetVersion(*tileset);
  Tree* root = findChild(*tileset, "root");
  if (root && !RewriteContentUrls(*root)) return false;

  text = formatJson(*tileset, JsonLayout::Pretty);
  if (!text || !replaceFile(file, *text)) return fail("open file failed:", file);
  const Path target = SceneCopyOf(file);
  return copyUnlessSame(file, target, IfExists::Replace) || fail("Copy file failed:", target);
}

std::set<std::string> GridPublisher::LinkedContent(const std::vector<Path>& tilesets) const {
  std::set<std::string> links;
  for (const Path& tileset : tilesets) {
    const auto text = readFile(SceneCopyOf(tileset));
    const auto document = text ? parseJsonDocument(*text) : std::nullopt;
    if (const Tree* root = document ? findChild(*document, "root") : nullptr) {
      collectContentUrls(*root, links);
    }
  }
  return links;
}

void GridPublisher::RemoveUnlinked(const std::set<std::string>& links) const {
  std::set<std::string> published;
  for (const auto& entry : renamedFiles_) published.insert(entry.second);
  for (const std::string& link : links) {
    if (published.count(link) > 0) continue;
    for (const Path& folder : {dataFolder_, sceneFolder_}) {
      const Path file = folder / link;
      if (const auto error = removeFile(file)) logWarning(error.message(), ": ", quotedPath(file));
    }
  }
}

Path GridPublisher::SceneCopyOf(const Path& tileset) const {
  // The name by which the root tileset links it.
  return sceneFolder_ / NormalizeUrl(tileset.filename().string());
}

GridPublisher::Row* GridPublisher::OpenRow(const Path& folder) {
  if (const auto known = rows_.find(folder); known != rows_.end()) return &known->second;
  const auto names = createDirectories(folder) ? listNames(folder) : std::nullopt;
  if (!names) {
    logError("Create dir failed:", folder);
    return nullptr;
  }
  return &(rows_[folder] = {*names, {names->begin(), names->end()}, {}});
}

std::optional<std::string> GridPublisher::ChooseName(const GeographicCell& cell) {
  Row* row = OpenRow(sceneFolder_ / cell.Folder());
  if (!row) return std::nullopt;
  const auto [last, isNew] = row->lastNumbers.try_emplace(cell.column);
  if (isNew) last->second = highestNumber(row->listed, cell.column);

  // Number 2002 of column 1 is also number 2 of column 12.
  while (true) {
    const std::string name = formatString("%d%03" PRIu64 ".b3dm", cell.column, ++last->second);
    if (row->taken.insert(name).second) return name;
  }
}

bool GridPublisher::RewriteContentUrls(Tree& tile) const {
  if (Tree* url = findChild(tile, "content.url")) {
    const auto renamed = renamedFiles_.find(url->data());
    if (renamed == renamedFiles_.end()) return fail("content was not written: ", url->data());
    url->data() = renamed->second;
  }
  Tree* children = findChild(tile, "children");
  return !children || std::all_of(children->begin(), children->end(),
                                  [&](auto& child) { return RewriteContentUrls(child.second); });
}

}  // namespace quiltmere::mvs
