/*
 * Keeps the list of photo groups with their IDs and owner, and reads and writes it together with
 * the photo blocks. Groups are added one by one through Append, which settles clashing IDs and
 * sets the owner, or replaced all at once by ReplaceByCopies. Photo IDs come from the project,
 * which is reached through the AT block. The import of image files is handed to a PhotoImporter
 * that lives for one call.
 */
#include "master/photo/PhotoGroups.h"

#include <algorithm>

#include "master/photo/PhotoImporter.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"

namespace quiltmere::master {

PhotoGroups* PhotoGroups::Create(AeroTriangulation* block) {
  auto* groups = new PhotoGroups;
  groups->block_ = block;
  return groups;
}

void PhotoGroups::MarkModified() {
  if (block_) block_->MarkModified();
}

void PhotoGroups::Append(const RefPtr<PhotoGroup>& group) {
  // A calibration keeps one camera for each ID, and would drop the second.
  const auto clashes = [&](const auto& other) { return other->GetID() == group->GetID(); };
  // With groups 1, 2 and 5 listed, an arriving 2 gets an ID above 5.
  if (std::any_of(groups_.begin(), groups_.end(), clashes)) group->SetID(NextGroupId());
  group->owner_ = this;
  groups_.push_back(group);
}

bool PhotoGroups::AddPhotoGroup(PhotoGroup* group) {
  if (!group) return false;
  Append(group);
  for (const auto& photo : group->GetPhotos()) {
    if (photo->GetID() == Photo::kNoId) photo->SetID(NewUniquePhotoId());
  }
  MarkModified();
  return true;
}

bool PhotoGroups::RemovePhotoGroup(const std::wstring& name) {
  if (!eraseNamed(groups_, name)) return false;
  MarkModified();
  return true;
}

Photo* PhotoGroups::GetPhoto(int id) const {
  for (const auto& group : groups_) {
    for (const auto& photo : group->GetPhotos()) {
      if (photo->GetID() == id) return photo.get();
    }
  }
  return nullptr;
}

int PhotoGroups::GetNumPhotos() const {
  std::size_t count = 0;
  for (const auto& group : groups_) count += group->GetPhotos().size();
  return static_cast<int>(count);
}

void PhotoGroups::ClearPhotoPoses() {
  ForEachPhoto([](Photo& photo) { photo.SetPose({}); });
}

int PhotoGroups::NewUniquePhotoId() {
  // Without a project the photo stays at kNoId, so a later AddPhotoGroup that does reach one can
  // still give it an ID.
  Project* project = block_ ? block_->GetProject() : nullptr;
  return project ? project->NewUniquePhotoId() : Photo::kNoId;
}

bool PhotoGroups::AddPhotoByDir(const Path& root) { return PhotoImporter(*this, root).AddAll(); }

Photo* PhotoGroups::AddPhotoFile(const Path& file, boost::optional<CameraModel>& match,
                                 const Path& root) {
  return PhotoImporter(*this, root).AddFile(file, match);
}

bool PhotoGroups::Merge(const PhotoGroups* other) {
  if (!other) return false;
  for (const auto& group : other->groups_) {
    // The look-up also sees the groups appended so far, so of two with the same name in the other
    // collection only the first is taken. Merging a collection into itself adds nothing.
    if (!GetPhotoGroup(group->GetName())) Append(group->Clone());
  }
  return true;
}

bool PhotoGroups::CopyFrom(const PhotoGroups* other) {
  if (other) ReplaceByCopies(other->groups_);
  return other != nullptr;
}

bool PhotoGroups::CopyFromPhotoBlock(const PhotoBlock* block) {
  if (block) ReplaceByCopies(block->GetGroups());
  return block != nullptr;
}

// The list is taken by value, so swapping its entries for clones does not touch the source, and a
// collection can be copied from itself. Clone drops the owner, which is why it is set again here.
void PhotoGroups::ReplaceByCopies(std::vector<RefPtr<PhotoGroup>> groups) {
  for (RefPtr<PhotoGroup>& group : groups) {
    group = group->Clone();
    group->owner_ = this;
  }
  groups_ = std::move(groups);
}

bool readPhotoGroups(const Tree& node, PhotoGroups& groups) {
  readPhotoGroupList(node, &groups, groups.groups_);
  for (const auto& [name, child] : node) {
    if (name != "PhotoBlock") continue;
    readPhotoBlock(child, *groups.blocks_.emplace_back(makeRef<PhotoBlock>(&groups)));
  }
  return true;
}

void emitPhotoGroups(XmlSink& sink, const PhotoGroups& groups) {
  emitPhotoGroupList(sink, groups.GetGroups());
  for (const auto& block : groups.GetBlocks()) {
    sink.Open("PhotoBlock");
    // The block emits its content alone, so the element has to be opened and closed around it.
    emitPhotoBlock(sink, *block);
    sink.Close();
  }
}

void writePhotoGroups(Tree& node, const PhotoGroups& groups) {
  TreeBuilder builder(node);
  emitPhotoGroups(builder, groups);
}

}  // namespace quiltmere::master
