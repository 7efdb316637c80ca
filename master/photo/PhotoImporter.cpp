#include "master/photo/PhotoImporter.h"

#include "foundation/Guard.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/Encoding.h"
#include "foundation/text/Log.h"

namespace quiltmere::master {
namespace {

/// The path from the root and without "." or "..", so that it gives names and outlasts the working
/// folder. A ".." stays where dropping it would lead elsewhere, as it does after a link.
Path tidied(const Path& path) {
  const Path absolute = absolutePath(path);
  Path normal = absolute.lexically_normal();
  if (normal.filename_is_dot()) normal.remove_filename();
  return normal == absolute || isSameFile(normal, absolute) ? normal : absolute;
}

bool isUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = validUtf8Length(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace

PhotoImporter::PhotoImporter(PhotoGroups& groups, const Path& root)
    : groups_(groups), root_(root.empty() ? root : tidied(root)) {}

bool PhotoImporter::AddAll() {
  return guarded([&] { return AddFolder(root_); });
}

bool PhotoImporter::AddFolder(const Path& folder) {
  const auto entries = listFolder(folder);
  if (!entries) return fail("cannot list the photo folder ", folder);
  for (const Path& entry : *entries) {
    if (!isFolder(entry)) {
      boost::optional<CameraModel> match;
      AddFile(entry, match);
    } else if (!isLink(entry) && !AddFolder(entry)) {
      return false;
    }
  }
  return true;
}

Photo* PhotoImporter::AddFile(const Path& file, boost::optional<CameraModel>& match) {
  const Path image = tidied(file);
  // Documents hold the path as UTF-8 text, so the photo could never be found again.
  if (!isUtf8(image.string())) {
    logWarning("the photo is left out, since its path is not UTF-8 text:",
               utf8ToWide(image.string(), InvalidText::Replace));
    return nullptr;
  }
  const RefPtr<Photo> photo = Photo::Create(toWide(image), Photo::kNoId, Photo::Metadata::Read);
  if (!photo || photo->GetWidth() <= 0 || photo->GetHeight() <= 0) return nullptr;

  PhotoGroup* group = FindGroup(*photo);
  if (!group) group = AddGroup(*photo, image.parent_path(), match);
  lastGroup_ = group;
  if (!FileNamesIn(*group).insert(image.filename().string()).second) return nullptr;
  group->AddPhoto(photo.get());
  return photo.get();
}

PhotoGroup* PhotoImporter::FindGroup(const Photo& photo) const {
  // The last group was the first to match a photo just like this one, so no earlier group can.
  if (lastGroup_ && lastGroup_->MatchesPhoto(photo)) return lastGroup_;
  for (const auto& group : groups_.GetGroups()) {
    if (group->MatchesPhoto(photo)) return group.get();
  }
  return nullptr;
}

PhotoGroup* PhotoImporter::AddGroup(const Photo& photo, const Path& folder,
                                    boost::optional<CameraModel>& match) {
  std::wstring name = BuildGroupName(folder);
  while (groups_.GetPhotoGroup(name)) name += L"_1";

  const RefPtr<PhotoGroup> group = PhotoGroup::Create(&groups_, CameraType::Perspective);
  group->SetID(groups_.NextGroupId());
  group->SetName(name);
  group->InitFromPhoto(photo);
  group->InitFromCameraDatabase(match);
  groups_.AddPhotoGroup(group.get());
  return group.get();
}

std::wstring PhotoImporter::BuildGroupName(const Path& folder) const {
  Path name = folder.filename();
  for (Path ancestor = folder; ancestor != root_;) {
    ancestor = ancestor.parent_path();
    // Outside the root, a folder gives its own name alone.
    if (ancestor.empty()) return toWide(folder.filename());
    name = concat(ancestor.filename(), '-', name);
  }
  return toWide(name);
}

std::unordered_set<std::string>& PhotoImporter::FileNamesIn(const PhotoGroup& group) {
  const auto [entry, isNew] = fileNames_.try_emplace(&group);
  if (isNew) {
    for (const auto& photo : group.GetPhotos()) {
      entry->second.insert(toPath(photo->GetPhotoFile()).filename().string());
    }
  }
  return entry->second;
}

}  // namespace quiltmere::master
