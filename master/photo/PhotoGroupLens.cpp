/*
 * Converts a photo group's focal length between pixels, millimetres and the 35 mm equivalent, and
 * fills in the lens of a new group. The getters derive what is not stored, while
 * SetFocalLengthPixel and SetFocalLengthMM also pass a value on to groups of the same name.
 * InitFromCameraDatabase chooses the source of the lens and leaves the copying to TakeCalibration
 * or TakeCamera. The image size and the EXIF record have to be set before it runs, since both
 * enter its query.
 */
#include "master/photo/CameraDatabase.h"
#include "master/photo/PhotoGroups.h"

// A photo group's focal lengths, and where a new group gets its lens from.

namespace quiltmere::master {
namespace {

constexpr Eigen::Index kDewarpValues = 10;

bool isPositive(const boost::optional<double>& value) { return value && *value > 0; }

template <class T>
void takeIfPresent(boost::optional<T>& member, const boost::optional<T>& value) {
  if (value) member = value;
}

/// Whether a lens calibration's principal point lies on the group's pictures. One that does not was
/// made for another size of picture.
bool fitsPictures(const Eigen::VectorXd& dewarpData, const boost::optional<Eigen::Vector2i>& size) {
  // The count is checked before the indexing below, and it also keeps TakeCalibration's indices 0
  // to 9 in range. A point on the border still fits.
  if (dewarpData.size() != kDewarpValues || !size) return false;
  const Eigen::Vector2d principalPoint(dewarpData[1], dewarpData[2]);
  return (principalPoint.array() >= 0).all() &&
         (principalPoint.array() <= size->cast<double>().array()).all();
}

/// Cameras pad their names with blanks, which the database's reader drops.
std::string asDatabaseName(const std::string& name) { return toUpperAscii(trimWhitespace(name)); }

}  // namespace

boost::optional<double> PhotoGroup::GetLargerSide() const {
  if (!imageSize_ || imageSize_->maxCoeff() <= 0) return boost::none;
  return static_cast<double>(imageSize_->maxCoeff());
}

// A stored pixel value wins even if it is zero or negative. Otherwise, with a larger side of 6000
// pixels, 16 mm on a 24 mm sensor give 6000 * 16 / 24 = 4000, and so does an equivalent of 24, as
// 6000 * 24 / 36.
boost::optional<double> PhotoGroup::GetFocalLength() const {
  if (focalLengthPixel_) return focalLengthPixel_;
  const auto side = GetLargerSide();
  if (!side) return boost::none;
  if (isPositive(sensorSize_) && isPositive(focalLengthMM_)) {
    return *side * *focalLengthMM_ / *sensorSize_;
  }
  if (isPositive(focalLength35mm_)) return *side * *focalLength35mm_ / kFilmWidth;
  return boost::none;
}

boost::optional<double> PhotoGroup::GetFocalLength35mm() const {
  if (focalLength35mm_) return focalLength35mm_;
  const auto pixels = GetFocalLength();
  const auto side = GetLargerSide();
  if (!pixels || !side) return boost::none;
  return *pixels * kFilmWidth / *side;
}

void PhotoGroup::SetFocalLengthPixel(double pixels) {
  focalLengthPixel_ = pixels;
  const auto side = GetLargerSide();
  if (!side) return;
  // The film width stands in for a missing sensor size. With 4000 pixels on a side of 6000, a 24
  // mm sensor gives 4000 * 24 / 6000 = 16 mm, and no sensor size gives an equivalent of 4000 * 36
  // / 6000 = 24.
  const auto derived = sensorSize_ ? &PhotoGroup::focalLengthMM_ : &PhotoGroup::focalLength35mm_;
  this->*derived = pixels * sensorSize_.value_or(kFilmWidth) / *side;
  CopyToNamesakes(derived);
}

void PhotoGroup::SetFocalLengthMM(const boost::optional<double>& millimetres) {
  focalLengthMM_ = millimetres;
  CopyToNamesakes(&PhotoGroup::focalLengthMM_);
  DeriveFocalLength35mm();
}

void PhotoGroup::SetSensorSize(const boost::optional<double>& millimetres) {
  sensorSize_ = millimetres;
  DeriveFocalLength35mm();
}

void PhotoGroup::DeriveFocalLength35mm() {
  if (focalLengthMM_ && isPositive(sensorSize_)) {
    focalLength35mm_ = *focalLengthMM_ * kFilmWidth / *sensorSize_;
  }
}

void PhotoGroup::CopyToNamesakes(boost::optional<double> PhotoGroup::*member) const {
  if (!owner_) return;
  for (const auto& block : owner_->GetBlocks()) {
    for (const auto& group : block->GetGroups()) {
      if (group->name_ == name_) (*group).*member = this->*member;
    }
  }
}

bool PhotoGroup::InitFromCameraDatabase(boost::optional<CameraModel>& match) {
  const CameraMatchQuery query{exif_.cameraMaker.map(asDatabaseName),
                               exif_.cameraModel.map(asDatabaseName), imageSize_,
                               exif_.focalLength35mm, exif_.focalLength};
  // Looked up even when the calibration will win, since the entry then still supplies the camera
  // type, sensor size and fisheye values.
  const bool found = CameraDatabase::Instance()->Find(query, match);

  if (exif_.dewarpData && fitsPictures(*exif_.dewarpData, imageSize_)) {
    TakeCalibration(*exif_.dewarpData, found ? &*match : nullptr);
    return true;
  }
  if (found) {
    TakeCamera(*match);
  } else {
    focalLengthMM_ = exif_.focalLength;
    focalLength35mm_ = exif_.focalLength35mm;
  }
  // A length of 16 mm with an equivalent of 24 means a sensor of 16 * 36 / 24 = 24 mm.
  if (!sensorSize_ && focalLengthMM_ && isPositive(focalLength35mm_)) {
    sensorSize_ = *focalLengthMM_ * kFilmWidth / *focalLength35mm_;
  }
  return true;
}

void PhotoGroup::TakeCalibration(const Eigen::VectorXd& dewarpData, const CameraModel* camera) {
  const Eigen::VectorXd& d = dewarpData;
  focalLengthPixel_ = d[0];
  principalPoint_ = Eigen::Vector2d(d[1], d[2]);
  distortion_ = Distortion(d[3], d[4], d[5], d[6], d[7], 1);
  aspect_ = d[8];
  skew_ = d[9];
  if (!camera) return;

  cameraType_ = camera->cameraType;
  fisheyeFocal_ = camera->fisheyeFocal;
  fisheyeDistortion_ = camera->fisheyeDistortion;
  sensorSize_ = camera->sensorSize;
  // Cleared first, so that no earlier length stays behind when none can be derived.
  focalLengthMM_.reset();
  const auto side = GetLargerSide();
  if (sensorSize_ && side) focalLengthMM_ = *sensorSize_ / *side * *focalLengthPixel_;
}

// Values missing from the entry leave the group's own in place, such as the image centre that
// InitFromPhoto set as principal point. TakeCalibration differs: what it takes from the entry
// replaces the group's value even when it is none.
void PhotoGroup::TakeCamera(const CameraModel& camera) {
  if (camera.cameraType == CameraType::Fisheye) cameraType_ = CameraType::Fisheye;
  takeIfPresent(sensorSize_, camera.sensorSize);
  takeIfPresent(focalLengthMM_, camera.focalLength ? camera.focalLength : exif_.focalLength);
  takeIfPresent(fisheyeFocal_, camera.fisheyeFocal);
  takeIfPresent(fisheyeDistortion_, camera.fisheyeDistortion);
  takeIfPresent(principalPoint_, camera.principalPoint);
  takeIfPresent(distortion_, camera.distortion);
  takeIfPresent(aspect_, camera.aspectRatio);
  takeIfPresent(skew_, camera.skew);
}

}  // namespace quiltmere::master
