/*
 * Rewrites an index file that engines also write to, keeping the entries of chosen tiles. The lock
 * is taken before the old content is read, so that an entry made under the same lock is not lost
 * between reading and writing.
 */
#include "sdk/production/SceneIndex.h"

#include "foundation/text/Log.h"
#include "mvs/lodmesh/SharedIndex.h"

namespace quiltmere::production {
namespace {

/// An engine holds a global tileset's lock while it copies its tile's files.
constexpr std::chrono::seconds kLockTimeout{120};

}  // namespace

bool rewriteIndex(const Path& file, LockType lockType, const IndexRewriter& rewrite) {
  mvs::SharedIndex index(file, lockType);
  if (!index.Lock(kLockTimeout)) return false;
  // An absent file counts as empty, so a first index can be made. One that exists but cannot be
  // read stops the rewrite, and is not replaced.
  const auto oldContent = isAbsent(file) ? std::string() : index.Read();
  if (!oldContent) return fail("open file Failed", file.parent_path());
  const auto content = rewrite(*oldContent);
  // A rewriter that returns nothing commits nothing, and counts as a failed write.
  return (content && index.Commit(*content)) || fail("write file Failed", file.parent_path());
}

mvs::JsonSceneIndex withEntriesOf(mvs::JsonSceneIndex::Kind kind, const Tree& head,
                                  const std::string& oldContent, const OrderedTiles& tiles) {
  mvs::JsonSceneIndex index(kind, head);
  if (oldContent.empty()) return index;
  // Old content that cannot be parsed is dropped, and the index then starts with its head alone.
  if (const auto old = mvs::JsonSceneIndex::Parse(kind, oldContent)) {
    index.AdoptEntries(*old, namesOf(tiles));
  }
  return index;
}

std::vector<std::wstring> namesOf(const OrderedTiles& tiles) {
  std::vector<std::wstring> names;
  for (const master::Tile* tile : tiles) names.push_back(tile->GetName());
  return names;
}

}  // namespace quiltmere::production
