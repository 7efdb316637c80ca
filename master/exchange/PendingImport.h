#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "master/exchange/ModelFromRecords.h"
#include "master/photo/PhotoGroup.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/ControlPoint.h"

namespace quiltmere::master {

/// What documents will add to a project. The project stays untouched until `Commit`, so that a bad
/// document leaves no trace in it.
///
/// Tie points are taken while the document is read, and finished once the rest of it is known: no
/// document order is assumed.
class PendingImport : private BlocksExchange::TiePointSink {
 public:
  /// None, with an ERROR line, when what the project already holds cannot be read. `target` is the
  /// block to add to, or null for a new one.
  static std::optional<PendingImport> Begin(Project& project, AeroTriangulation* target);

  /// To parse the next document with: it takes the tie points of the document's first block.
  BlocksExchange::TiePointSink& TiePointsOfNextDocument();

  /// Takes in the document's first block, whose tie points went to `TiePointsOfNextDocument`.
  /// With a `fileIndex`, it is one of several: names get a prefix, and all photos new IDs. False,
  /// with an ERROR line, when a system or position is of no use; the import must then be given up.
  bool ConvertDocument(const BlocksExchange::Document& document, std::optional<int> fileIndex);

  /// Adds everything to the project and its block, and gives the block. Null, with nothing changed,
  /// when a new block cannot have this name.
  AeroTriangulation* Commit(const std::wstring& newBlockName);

 private:
  /// The conversion of one document.
  class Conversion;

  /// The tie points of the document that is being read, as tracks whose positions are still in
  /// the document's frames and whose measurements name the document's photos.
  struct StreamedTiePoints {
    /// In `tracks_`.
    std::size_t first = 0;
    /// The tracks whose record named its own system, by their position in `tracks_`.
    std::vector<std::pair<std::size_t, std::int32_t>> ownSystems;
  };

  PendingImport(Project& project, AeroTriangulation* target);

  void Take(const BlocksExchange::TiePoint& point, std::size_t block) override;

  void NoteTaken(const PhotoGroups& groups);
  std::wstring TakeGroupName(std::wstring wanted);
  int TakeFreshPhotoId();
  void CommitTracks(AeroTriangulation& block);

  Project* project_;
  AeroTriangulation* target_;
  std::set<std::wstring> groupNames_;
  std::unordered_set<int> photoIds_;
  int nextPhotoId_ = 0;

  std::vector<RefPtr<PhotoGroup>> groups_;
  std::vector<RefPtr<ControlPoint>> controlPoints_;
  AeroTriangulation::Tracks tracks_;
  StreamedTiePoints streamed_;
  /// Unknown until a photo has a pose.
  std::optional<bool> geographic_;
};

}  // namespace quiltmere::master
