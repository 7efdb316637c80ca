/*
 * Exposes one photo with its file, size and pose. A pose travels in two forms: as a bare rotation
 * and centre, which SetPose labels as ECEF, or as metadata with its own angles and coordinate
 * system. For the metadata, two helpers translate between the WKT text callers see and the key the
 * model stores, through the shared SpatialReferenceManager.
 */
#include "master/photo/Photo.h"

#include <quiltmereSDK/Photo.h>

#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/image/ImageFile.h"
#include "foundation/platform/FileSystem.h"
#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

namespace {

core::SpatialReferenceManager& systems() { return *core::SpatialReferenceManager::Instance(); }

Photo::PoseOriginData exported(const master::PoseMetaData& meta) {
  Photo::PoseOriginData data{meta.angleType, {},       meta.rotation, meta.attitude,
                             meta.ypr,       meta.opk, meta.center};
  // Metadata without a key, and a key the manager does not know, both leave `srs` empty while the
  // other fields are still returned.
  if (const auto* system = meta.srsId ? systems().Find(*meta.srsId) : nullptr)
    data.srs = system->GetWKT();
  return data;
}

// The reverse of `exported`. The values are matched to members by position, so their order must
// follow the struct; `auxiliary` here is the counterpart of `attitude` there.
master::PoseMetaData imported(const Photo::PoseOriginData& data) {
  master::PoseMetaData meta{static_cast<std::uint8_t>(data.angleType),
                            {},
                            data.rotation,
                            data.auxiliary,
                            data.ypr,
                            data.opk,
                            data.center};
  // Uses GetOrCreate where `exported` uses Find, because the caller's text may describe a system
  // the manager has not met yet. A null result leaves the key unset.
  if (const auto* system = data.srs ? systems().GetOrCreate(*data.srs, L"") : nullptr)
    meta.srsId = system->GetKey();
  return meta;
}

/// Why no photo could be made of the file, where the picture's reader has not said it.
std::string refusalOf(const std::wstring& file) {
  const quiltmere::Path path = quiltmere::toPath(file);
  // Existence is tested first, so a missing file is reported as missing even when its extension is
  // also unknown.
  if (!quiltmere::isFile(path)) return ", the file does not exist";
  if (quiltmere::imageTypeFromExtension(path) == quiltmere::ImageType::None) {
    return ", no reader takes pictures of this kind";
  }
  return {};
}

}  // namespace

Photo* Photo::Create(const std::wstring& file) {
  return guarded([&] {
    auto* photo = master::Photo::Create(file, master::Photo::kNoId, master::Photo::Metadata::Read);
    if (!photo) quiltmere::logError("Create Photo Object Failed,File:", file, refusalOf(file));
    return wrapOrNull<Photo>(photo);
  });
}

int Photo::GetID() const { return model()->GetID(); }

const std::wstring& Photo::GetPhotoFile() const { return model()->GetPhotoFile(); }

const std::wstring& Photo::GetPhotoName() const { return model()->GetPhotoName(); }

void Photo::SetPhotoFile(const std::wstring& file) {
  guarded([&] { model()->SetPhotoFile(file); });
}

int Photo::GetWidth() const { return model()->GetWidth(); }

int Photo::GetHeight() const { return model()->GetHeight(); }

const Photo::PosePair& Photo::GetPose() const {
  // The model has its own pose type, so the pair is rebuilt in a member of this handle to have
  // something to return by reference. The next call overwrites it, which also changes what an
  // earlier reference shows.
  pose_ = {model()->GetPose().rotation, model()->GetPose().center};
  return pose_;
}

void Photo::SetPose(const PosePair& pose) {
  guarded([&] {
    master::Pose inEcef;
    // The pair carries no coordinate system, so its values must already be in ECEF.
    inEcef.srs = systems().GetECEF()->GetKey();
    inEcef.rotation = pose.first;
    inEcef.center = pose.second;
    model()->SetPose(inEcef);
  });
}

bool Photo::IsValidPose() const {
  const master::Pose& pose = model()->GetPose();
  // The order matters: each value is known to be there before it is dereferenced. A single NaN
  // element in either is enough to make the pose invalid.
  return model()->HasRotation() && !pose.rotation->hasNaN() && pose.center &&
         !pose.center->hasNaN();
}

boost::optional<Photo::PoseOriginData> Photo::GetPoseMeta() {
  // An empty optional passes through `map` as empty, so `exported` runs only when there is
  // metadata.
  return guarded([&] { return model()->GetPoseMeta().map(exported); });
}

void Photo::SetPoseMeta(const boost::optional<PoseOriginData>& meta) {
  guarded([&] { model()->SetPoseMeta(meta.map(imported)); });
}

}  // namespace quiltmereSDK
