#pragma once

#include <string>
#include <vector>

#include "master/NamedLists.h"
#include "master/photo/PhotoBlock.h"
#include "master/photo/PhotoGroup.h"

namespace quiltmere {
namespace master {

class AeroTriangulation;

/// The photo groups and photo blocks of an AT block. A look-up gives the first match, or null.
class PhotoGroups : public Referenced, public Owner {
 public:
  static PhotoGroups* Create(AeroTriangulation* block);

  /// Null once the AT block is gone.
  AeroTriangulation* GetOwner() const { return block_.get(); }
  /// Marks the AT block.
  void MarkModified();

  const std::vector<RefPtr<PhotoGroup>>& GetGroups() const { return groups_; }
  PhotoGroup* GetPhotoGroup(const std::wstring& name) const { return findNamed(groups_, name); }
  /// Appends the group and becomes its owner. The group gets a free ID when its own is taken, and
  /// its photos get IDs where they have none. False for null.
  bool AddPhotoGroup(PhotoGroup* group);
  /// False when no group has the name.
  bool RemovePhotoGroup(const std::wstring& name);

  /// An ID above that of every group, and above all handed out since `ResetNextGroupId`.
  int NextGroupId() { return groupIds_.Next(groups_); }
  void ResetNextGroupId() { groupIds_.Reset(); }

  const std::vector<RefPtr<PhotoBlock>>& GetBlocks() const { return blocks_; }
  PhotoBlock* GetPhotoBlock(const std::wstring& name) const { return findNamed(blocks_, name); }

  // Photos. Those of the photo blocks are not among them.

  /// Calls `visit(Photo&)` group by group, in list order.
  template <class Visitor>
  void ForEachPhoto(const Visitor& visit) const {
    for (const auto& group : groups_) {
      for (const auto& photo : group->GetPhotos()) visit(*photo);
    }
  }
  Photo* GetPhoto(int id) const;
  int GetNumPhotos() const;
  void ClearPhotoPoses();
  /// The project's next photo ID; `Photo::kNoId` without a project.
  int NewUniquePhotoId();

  /// Adds every image below the folder, in name order, as `AddPhotoFile` does. Other files and
  /// links to folders are passed over. A folder that cannot be listed ends the walk with false and
  /// an ERROR line; what was added stays.
  bool AddPhotoByDir(const Path& root);
  /// Adds the image to the first group that matches it, or to a new one, for which `match` receives
  /// the camera database's entry. A new group is named after the folders from `root` down to the
  /// file, as in "flight1-north". Null when the file is no image, or its group has one of its name.
  Photo* AddPhotoFile(const Path& file, boost::optional<CameraModel>& match, const Path& root);

  // Copying groups. Each is false for null, and leaves the photo blocks alone.

  /// Appends copies of those groups whose names are new here.
  bool Merge(const PhotoGroups* other);
  /// Replace all groups by copies.
  bool CopyFrom(const PhotoGroups* other);
  bool CopyFromPhotoBlock(const PhotoBlock* block);

 private:
  friend bool readPhotoGroups(const Tree& node, PhotoGroups& groups);

  PhotoGroups() = default;

  void Append(const RefPtr<PhotoGroup>& group);
  void ReplaceByCopies(std::vector<RefPtr<PhotoGroup>> groups);

  OwnerPtr<AeroTriangulation> block_;
  std::vector<RefPtr<PhotoGroup>> groups_;
  std::vector<RefPtr<PhotoBlock>> blocks_;
  IdCounter groupIds_;
};

/// Appends the node's groups and photo blocks, and marks nothing. Always true.
bool readPhotoGroups(const Tree& node, PhotoGroups& groups);
void writePhotoGroups(Tree& node, const PhotoGroups& groups);
/// The content of a "PhotoGroups" element, a photo at a time.
void emitPhotoGroups(XmlSink& sink, const PhotoGroups& groups);

}  // namespace master

template <>
struct TreeForm<master::PhotoGroups>
    : TreeFormOf<master::readPhotoGroups, master::writePhotoGroups> {};

}  // namespace quiltmere
