#pragma once

#include <functional>

#include "foundation/storage/SemaphoreFile.h"
#include "mvs/lodmesh/JsonSceneIndex.h"
#include "sdk/production/ProductionScope.h"

namespace quiltmere::production {

/// Makes an index's new content from its old one, which is empty when there is no file yet. None
/// when it has failed, and logged why.
using IndexRewriter = std::function<std::optional<std::string>(const std::string& oldContent)>;

/// Replaces an index under the lock that engines take. False, with the file as it was, when it
/// exists and cannot be read: its entries may be hours of work.
bool rewriteIndex(const Path& file, LockType lockType, const IndexRewriter& rewrite);

/// The document `head` with the entries that `oldContent` has for these tiles; with none when that
/// is no such index.
mvs::JsonSceneIndex withEntriesOf(mvs::JsonSceneIndex::Kind kind, const Tree& head,
                                  const std::string& oldContent, const OrderedTiles& tiles);

std::vector<std::wstring> namesOf(const OrderedTiles& tiles);

}  // namespace quiltmere::production
