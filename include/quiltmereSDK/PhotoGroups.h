#pragma once

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <quiltmereSDK/Handle.h>
#include <quiltmereSDK/PhotoGroup.h>

namespace quiltmere::master {
class PhotoGroups;
}

namespace quiltmereSDK {

/// The photo groups of a project (Project::GetPhotoGroups) or of a block
/// (AeroTriangulation::GetPhotoGroups). Names are compared exactly, and the first match counts.
class QUILTMERE_API PhotoGroups : public HandleOf<quiltmere::master::PhotoGroups> {
 public:
  /// Adds every image below the folder, in name order, to a group for each camera and sub-folder.
  /// Other files, and images that are there already, are passed over.
  void AddPhotoByDir(const boost::filesystem::path& folder);
  /// Appends the group itself, which gets a free ID when its own is taken. False for null.
  bool AddPhotoGroup(PhotoGroup* group);
  /// Removes the named group with its photos; no file is deleted. False when there is none.
  bool RemovePhotoGroup(const std::wstring& name);

  /// The named group, or null.
  PhotoGroup* GetPhotoGroup(const std::wstring& name) const;
  /// All groups, in order.
  std::vector<SmartPtr<PhotoGroup>> GetPhotoGroups();

  /// The photo with that ID in any group, or null.
  Photo* GetPhoto(int id) const;
  /// How many photos all groups have together.
  int GetNumPhotos() const;
  /// Takes the adjusted pose from every photo. Their pose metadata stays.
  void ClearPhotoPoses();

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~PhotoGroups() override = default;
};

}  // namespace quiltmereSDK
