#pragma once

#include <cstdint>
#include <optional>

#include "foundation/platform/Path.h"

namespace quiltmere::master {

/// Keeps the times of a reconstruction's tiling data files true.
///
/// The files are reused when they are newer than the block's document. Left to the clock that would
/// be wrong both ways: a save that only changes the tile size would discard minutes of work, and
/// files made from edits that were never saved would pass for those of the stored block.
///
/// A stamp is a block's `GetSurveyStamp`.
class TilingCache {
 public:
  /// Notes that the files in `folder` hold the data of the block in this state.
  void Record(const Path& folder, std::uint64_t stamp) { content_ = {folder, stamp}; }

  /// Whether they do. Files that were not recorded are those of the stored block, whose stamp is
  /// `savedStamp`, if they are newer than its document.
  bool Holds(const Path& folder, const Path& document, std::uint64_t stamp,
             std::uint64_t savedStamp) const;

  /// Dates the files just after the document, or long before any.
  static void Validate(const Path& folder, const Path& document);
  static void Expire(const Path& folder);

 private:
  struct Content {
    Path folder;
    std::uint64_t stamp;
  };
  std::optional<Content> content_;
};

}  // namespace quiltmere::master
