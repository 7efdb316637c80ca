/*
 * Gathers what one or more documents bring and adds it to a project in one go. Begin reads what is
 * there and notes the names and photo IDs in use. For each document, TiePointsOfNextDocument must
 * be called before parsing and ConvertDocument after it, because the tracks streamed in between
 * are finished with that document's systems and photo ids. A Conversion does this work and leaves
 * its results in the PendingImport it refers to. Commit then moves them into the project and the
 * block.
 */
#include "master/exchange/PendingImport.h"

#include "foundation/text/Log.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/ControlPoint.h"
#include "master/project/Project.h"

namespace quiltmere::master {
namespace {

bool isReadable(AeroTriangulation& block) {
  // The order matters: the block is loaded before its state is tested and its results are read,
  // and the first step to fail ends the chain.
  return (block.Load().Succeeded() && block.IsLoaded() && block.LoadResultCalibration()) ||
         fail("cannot import into a block that cannot be read:", block.GetName());
}

}  // namespace

// Serves a single document, whose photo ids it maps on its own, so that two files may both have a
// photo 0. It keeps references to its arguments and takes the first block unasked, so the document
// must have one.
class PendingImport::Conversion {
 public:
  Conversion(PendingImport& import, const BlocksExchange::Document& document,
             const DocumentSystems& systems, std::optional<int> fileIndex)
      : import_(import),
        document_(document),
        block_(document.Blocks.front()),
        systems_(systems),
        fileIndex_(fileIndex) {}

  bool Run() {
    // A file imported alone may keep its photo ids; with several files ownIds_ stays empty and
    // each photo draws a fresh one.
    if (!fileIndex_) ReserveOwnPhotoIds();
    // Photos come first because they fill projectIds_, through which control points and tie points
    // find theirs.
    for (const auto& group : block_.Photogroups) {
      if (!ConvertGroup(group)) return false;
    }
    if (block_.ControlPoints) ConvertControlPoints(*block_.ControlPoints);
    // Comes after the control points, which may still have set geographic_ to false. A document
    // without poses leaves the answer of earlier ones alone; otherwise the later document decides.
    if (hasPose_) import_.geographic_ = geographic_;
    return !block_.TiePoints || ConvertTiePoints(*block_.TiePoints);
  }

 private:
  /// Before any fresh ID is drawn, which might be one that a later photo could keep.
  void ReserveOwnPhotoIds() {
    for (const auto& group : block_.Photogroups) {
      for (const auto& photo : group.Photos) {
        // The insertion succeeds only for an id that is free in the project and new in this
        // document. With 3 taken and the ids 3, 4, 4 in the file, only 4 is reserved, once.
        // Negative ids are never kept.
        if (photo.Id >= 0 && import_.photoIds_.insert(photo.Id).second) ownIds_.insert(photo.Id);
      }
    }
  }

  std::wstring Prefixed(const std::wstring& name) const {
    return fileIndex_ ? block_.Name + L"_" + name : name;
  }

  bool ConvertGroup(const BlocksExchange::Photogroup& record) {
    const RefPtr<PhotoGroup> group = makePhotoGroup(record);
    if (!group) return false;
    const std::wstring index = fileIndex_ ? std::to_wstring(*fileIndex_) + L"_" : L"";
    // With file index 2, block "B" and group "cam" the wanted name is "2_B_cam". Control points
    // get "B_" alone.
    group->SetName(import_.TakeGroupName(index + Prefixed(record.Name)));
    for (const auto& photo : record.Photos) {
      if (!group->AddPhoto(ConvertPhoto(photo, record).get())) {
        return fail("photo position is outside its reference system:", photo.ImagePath);
      }
    }
    // An empty group has no front photo to start from.
    if (!record.Photos.empty()) group->InitFromPhoto(*group->GetPhotos().front());
    import_.groups_.push_back(group);
    return true;
  }

  RefPtr<Photo> ConvertPhoto(const BlocksExchange::Photo& record,
                             const BlocksExchange::Photogroup& group) {
    const auto idOf = [](const auto& pose) { return pose ? pose->SRSId : boost::none; };
    const auto* poseSystem = systems_.Find({idOf(record.Pose), group.SRSId, block_.SRSId});
    const auto* metadataSystem =
        systems_.Find({idOf(record.PoseMetadata), group.SRSId, block_.SRSId});
    RefPtr<Photo> photo =
        makePhoto(record, group, document_.BaseImagePath, poseSystem, metadataSystem);
    if (!photo) return nullptr;

    // Erasing the id lets only the first photo that bears it keep it; a repeated id gets a fresh
    // one.
    photo->SetID(ownIds_.erase(record.Id) != 0 ? record.Id : import_.TakeFreshPhotoId());
    // The later photo takes the id's measurements, as it always has; that is worth a word.
    if (!projectIds_.emplace(record.Id, photo->GetID()).second) {
      logWarning("photo id repeated, its measurements go to the later photo:", record.Id);
      projectIds_[record.Id] = photo->GetID();
    }
    if (record.Pose) {
      hasPose_ = true;
      // The last posed photo with a known system decides; one without a system changes nothing.
      if (poseSystem) geographic_ = !poseSystem->reference->IsUnknown();
    }
    return photo;
  }

  void ConvertControlPoints(const BlocksExchange::ControlPointList& list) {
    for (const auto& record : list.Points) {
      // The block's own system is not consulted here, unlike for photos and tie points.
      const auto* system = systems_.Find({record.SRSId, list.SRSId});
      if (system && system->reference->IsUnknown()) geographic_ = false;
      const RefPtr<ControlPoint> point = makeControlPoint(record, system, projectIds_);
      point->SetName(Prefixed(record.Name));
      import_.controlPoints_.push_back(point);
    }
  }

  /// The document's tie points, which were taken while it was read.
  bool ConvertTiePoints(const BlocksExchange::TiePointList& list) {
    const IntegerIndex photos = makePhotoIndex(projectIds_);
    auto& tracks = import_.tracks_;
    const auto& ownSystems = import_.streamed_.ownSystems;
    // Take appends in track order, so one cursor walking along is enough. If the document's tracks
    // start at 10 and ownSystems holds (12, 5), tracks 10 and 11 use the outer systems and 12 uses
    // system 5.
    auto own = ownSystems.begin();
    for (std::size_t i = import_.streamed_.first; i < tracks.size(); ++i) {
      boost::optional<std::int32_t> ownSystem;
      if (own != ownSystems.end() && own->first == i) ownSystem = (own++)->second;
      const auto* system = systems_.Find({ownSystem, list.SRSId, block_.SRSId});
      // Kept for the message, since finishTrack overwrites the position with the converted one.
      const Eigen::Vector3d inDocument = tracks[i].position;
      if (!finishTrack(tracks[i], system, photos)) {
        return fail("tie point position is outside its reference system:", inDocument.x(), ' ',
                    inDocument.y(), ' ', inDocument.z());
      }
    }
    return true;
  }

  PendingImport& import_;
  const BlocksExchange::Document& document_;
  const BlocksExchange::Block& block_;
  const DocumentSystems& systems_;
  std::optional<int> fileIndex_;
  /// The document's photo ids that are free in the project, until a photo has taken each.
  std::unordered_set<int> ownIds_;
  PhotoIdMap projectIds_;
  bool hasPose_ = false;
  bool geographic_ = false;
};

PendingImport::PendingImport(Project& project, AeroTriangulation* target)
    : project_(&project), target_(target) {
  NoteTaken(*project.GetPhotoGroups());
  if (target) NoteTaken(*target->GetPhotoGroups());
  // Fresh IDs start at 0 or above, never below.
  nextPhotoId_ = std::max(project.GetUniquePhotoId(), 0);
}

std::optional<PendingImport> PendingImport::Begin(Project& project, AeroTriangulation* target) {
  // Has to precede the constructor, which goes through the groups of both blocks.
  if (!isReadable(*project.GetPhotoGroupsAT()) || (target && !isReadable(*target))) {
    return std::nullopt;
  }
  return PendingImport(project, target);
}

void PendingImport::NoteTaken(const PhotoGroups& groups) {
  for (const auto& group : groups.GetGroups()) groupNames_.insert(group->GetName());
  groups.ForEachPhoto([this](const Photo& photo) { photoIds_.insert(photo.GetID()); });
}

// Gives the name and marks it as taken in one step. If "cam" and "cam_1" are in use, the result is
// "cam_1_1".
std::wstring PendingImport::TakeGroupName(std::wstring wanted) {
  // Documents drop the blanks around a name, and groups are matched by name.
  wanted = trimWhitespace(wanted);
  while (!groupNames_.insert(wanted).second) wanted += L"_1";
  return wanted;
}

int PendingImport::TakeFreshPhotoId() {
  while (!photoIds_.insert(nextPhotoId_).second) {
    // Steps past IDs in use: from 5, with 5 and 6 taken, it gives 7. After the largest int the
    // search goes on at 0, where gaps may remain. The ID returned is already marked as taken.
    nextPhotoId_ = nextPhotoId_ < std::numeric_limits<int>::max() ? nextPhotoId_ + 1 : 0;
  }
  return nextPhotoId_;
}

BlocksExchange::TiePointSink& PendingImport::TiePointsOfNextDocument() {
  // Marks where the next document's tracks begin and forgets the previous one's systems, which
  // must have been used by then.
  streamed_ = {tracks_.size(), {}};
  return *this;
}

void PendingImport::Take(const BlocksExchange::TiePoint& point, std::size_t block) {
  // makeTrack reads the position without a test, so points lacking one stop here.
  if (block != 0 || !point.Position) return;
  // Must precede the push_back: the size is then the index that the new track will get.
  if (point.SRSId) streamed_.ownSystems.emplace_back(tracks_.size(), *point.SRSId);
  tracks_.push_back(makeTrack(point));
}

bool PendingImport::ConvertDocument(const BlocksExchange::Document& document,
                                    std::optional<int> fileIndex) {
  const auto systems = DocumentSystems::Of(document);
  // False may leave part of the document in the import, since groups are stored as they are
  // converted.
  return systems && Conversion(*this, document, *systems, fileIndex).Run();
}

AeroTriangulation* PendingImport::Commit(const std::wstring& newBlockName) {
  // Tested before the project is touched, so a refused name changes nothing.
  if (!target_ && !project_->AcceptsATName(newBlockName)) return nullptr;

  PhotoGroups* projectGroups = project_->GetPhotoGroups();
  for (const auto& group : groups_) {
    projectGroups->ResetNextGroupId();
    group->SetID(projectGroups->NextGroupId());
    projectGroups->AddPhotoGroup(group.get());
  }
  project_->ReservePhotoIds(*projectGroups);

  AeroTriangulation* block = target_ ? target_ : project_->CreateAT(newBlockName);
  if (!block) return nullptr;
  // Must come before the poses are cleared below, as Merge takes them from the project's groups.
  if (target_) block->GetPhotoGroups()->Merge(projectGroups);
  // Poses belong to a block; the project's own groups only list the photos.
  projectGroups->ClearPhotoPoses();

  for (const auto& point : controlPoints_) block->AddControlPoint(point.get());
  CommitTracks(*block);
  // An existing block keeps its type when no photo had a pose; a new one then becomes Local.
  if (geographic_ || !target_) {
    block->SetPositioningType(geographic_.value_or(false) ? PositioningType::Geographic
                                                          : PositioningType::Local);
  }
  return block;
}

void PendingImport::CommitTracks(AeroTriangulation& block) {
  if (tracks_.empty()) return;
  if (const auto& earlier = block.GetTracks(); !earlier || earlier->empty()) {
    block.SetMatchPairs(AeroTriangulation::MatchPairs());
  }
  // The tracks are moved out, so an import can be committed only once.
  block.AppendTracks(std::move(tracks_));
}

}  // namespace quiltmere::master
