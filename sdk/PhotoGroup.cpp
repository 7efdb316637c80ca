/*
 * Exposes a group of photos and the camera parameters they share. The parameter calls go straight
 * to the model, which holds the values, and an empty optional stands for a value that is not set.
 * They carry small fixed-size values and run unguarded, whereas the calls that create handles or
 * add photos are guarded. AddPhoto does more than forward, since the first photo also initialises
 * the group.
 */
#include <quiltmereSDK/PhotoGroup.h>
#include <quiltmereSDK/PhotoGroups.h>

#include "master/photo/PhotoGroups.h"
#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

PhotoGroup* PhotoGroup::Create(PhotoGroups* groups, CameraType type) {
  return guarded([&] {
    // A null `groups` never reaches the model. It ends as a refusal by the model does: one log
    // entry and a null result.
    auto* group = groups ? master::PhotoGroup::Create(modelOf(groups), type) : nullptr;
    if (!group) quiltmere::logError("Create PhotoGroup Failed");
    return wrapOrNull<PhotoGroup>(group);
  });
}

bool PhotoGroup::AddPhoto(Photo* photo) {
  return guarded([&] {
    // A refused photo must return here. Otherwise, in a group that already holds one photo, the
    // count below would still be 1 and the group would be initialised again from a photo it did
    // not take.
    if (!model()->AddPhoto(modelOf(photo))) return false;
    // The count is read after the photo was added, so 1 means that this is the first. A second
    // photo makes it 2 and leaves the parameters alone.
    if (model()->GetPhotos().size() == 1) model()->InitFromPhoto(*modelOf(photo));
    return true;
  });
}

bool PhotoGroup::GetPhotos(std::vector<SmartPtr<Photo>>& photos) const {
  return guarded([&] {
    // Appends without clearing: a list of 2 handles and a group of 3 photos give 5 entries. The
    // handles are new on each call, so compare photos by their ids, not by handle addresses.
    appendHandles(photos, model()->GetPhotos());
    return true;
  });
}

std::uint64_t PhotoGroup::GetNumPhotos() const { return model()->GetPhotos().size(); }

CameraType PhotoGroup::GetCameraType() { return model()->GetCameraType(); }

void PhotoGroup::SetCameraType(CameraType value) { model()->SetCameraType(value); }

ImageOrientation PhotoGroup::GetImageOrientation() { return model()->GetImageOrientation(); }

void PhotoGroup::SetImageOrientation(ImageOrientation value) {
  model()->SetImageOrientation(value);
}

boost::optional<Eigen::Vector2i> PhotoGroup::GetImageSize() { return model()->GetImageSize(); }

void PhotoGroup::SetImageSize(const boost::optional<Eigen::Vector2i>& value) {
  model()->SetImageSize(value);
}

// Focal length has three pairs of calls: this one, one in millimetres and one for 35mm. No
// conversion between them happens in this layer.
boost::optional<double> PhotoGroup::GetFocalLength() { return model()->GetFocalLength(); }

void PhotoGroup::SetFocalLength(const boost::optional<double>& value) {
  model()->SetFocalLength(value);
}

boost::optional<double> PhotoGroup::GetFocalLength_mm() { return model()->GetFocalLengthMM(); }

void PhotoGroup::SetFocalLength_mm(const boost::optional<double>& value) {
  model()->SetFocalLengthMM(value);
}

boost::optional<double> PhotoGroup::GetFocalLength_35mm() { return model()->GetFocalLength35mm(); }

void PhotoGroup::SetFocalLength_35mm(const boost::optional<double>& value) {
  model()->SetFocalLength35mm(value);
}

boost::optional<double> PhotoGroup::GetSensorSize() { return model()->GetSensorSize(); }

void PhotoGroup::SetSensorSize(const boost::optional<double>& value) {
  model()->SetSensorSize(value);
}

boost::optional<Eigen::Vector2d> PhotoGroup::GetPrincipalPoint() {
  return model()->GetPrincipalPoint();
}

void PhotoGroup::SetPrincipalPoint(const boost::optional<Eigen::Vector2d>& value) {
  model()->SetPrincipalPoint(value);
}

boost::optional<double> PhotoGroup::GetAspect() { return model()->GetAspect(); }

void PhotoGroup::SetAspect(const boost::optional<double>& value) { model()->SetAspect(value); }

boost::optional<double> PhotoGroup::GetSkew() { return model()->GetSkew(); }

void PhotoGroup::SetSkew(const boost::optional<double>& value) { model()->SetSkew(value); }

// The six coefficients pass through in the model's order, in both directions.
boost::optional<Eigen::Matrix<double, 6, 1>> PhotoGroup::GetDistortion() {
  return model()->GetDistortion();
}

void PhotoGroup::SetDistortion(const boost::optional<Eigen::Matrix<double, 6, 1>>& value) {
  model()->SetDistortion(value);
}

bool PhotoGroup::HasValidFocalLen() const { return model()->HasValidFocalLength(); }

}  // namespace quiltmereSDK
