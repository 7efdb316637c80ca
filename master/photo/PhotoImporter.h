#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "master/photo/PhotoGroups.h"

namespace quiltmere::master {

/// Sorts image files into a collection's groups, for `PhotoGroups::AddPhotoByDir` and
/// `AddPhotoFile`. It indexes the groups, so nothing else may change them while it lives.
class PhotoImporter {
 public:
  PhotoImporter(PhotoGroups& groups, const Path& root);

  bool AddAll();
  Photo* AddFile(const Path& file, boost::optional<CameraModel>& match);

 private:
  bool AddFolder(const Path& folder);
  PhotoGroup* FindGroup(const Photo& photo) const;
  PhotoGroup* AddGroup(const Photo& photo, const Path& folder, boost::optional<CameraModel>& match);
  std::wstring BuildGroupName(const Path& folder) const;
  std::unordered_set<std::string>& FileNamesIn(const PhotoGroup& group);

  PhotoGroups& groups_;
  const Path root_;
  PhotoGroup* lastGroup_ = nullptr;
  std::unordered_map<const PhotoGroup*, std::unordered_set<std::string>> fileNames_;
};

}  // namespace quiltmere::master
