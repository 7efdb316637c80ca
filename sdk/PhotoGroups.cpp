/*
 * Exposes the collection of photo groups, where groups are found by name and photos by id. Each
 * lookup wraps its result in a new handle and gives null when nothing is found.
 */
#include "master/photo/PhotoGroups.h"

#include <quiltmereSDK/PhotoGroups.h>

#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

void PhotoGroups::AddPhotoByDir(const boost::filesystem::path& folder) {
  guarded([&] { model()->AddPhotoByDir(folder); });
}

bool PhotoGroups::AddPhotoGroup(PhotoGroup* group) {
  // A null handle is stopped here with a message of its own, before modelOf could turn it into a
  // null model.
  return guarded(
      [&] { return group ? model()->AddPhotoGroup(modelOf(group)) : fail("pPhotoGroup Is NULL"); });
}

bool PhotoGroups::RemovePhotoGroup(const std::wstring& name) {
  return guarded([&] { return model()->RemovePhotoGroup(name); });
}

PhotoGroup* PhotoGroups::GetPhotoGroup(const std::wstring& name) const {
  return guarded([&] { return wrapOrNull<PhotoGroup>(model()->GetPhotoGroup(name)); });
}

std::vector<SmartPtr<PhotoGroup>> PhotoGroups::GetPhotoGroups() {
  // The handles are new, but the groups behind them are the collection's own, so edits made
  // through a handle show up there.
  return guarded([&] { return wrapAll<PhotoGroup>(model()->GetGroups()); });
}

Photo* PhotoGroups::GetPhoto(int id) const {
  return guarded([&] { return wrapOrNull<Photo>(model()->GetPhoto(id)); });
}

int PhotoGroups::GetNumPhotos() const { return model()->GetNumPhotos(); }

void PhotoGroups::ClearPhotoPoses() { model()->ClearPhotoPoses(); }

}  // namespace quiltmereSDK
