#pragma once

#include <string>
#include <vector>

#include "General/Common/RefPtr.h"
#include "foundation/text/XmlStream.h"
#include "master/KernelBase.h"
#include "master/OwnerPtr.h"
#include "master/photo/CameraModel.h"
#include "master/photo/Photo.h"

namespace quiltmere::master {

class PhotoGroups;

/// One camera, and the photos that share its parameters.
///
/// The focal length is held in up to three units. They are related through the larger side of the
/// image, which is the sensor size in millimetres, and 36 mm on 35 mm film.
class PhotoGroup : public KernelBaseRef, public Owner {
 public:
  using ImageOrientation = quiltmereSDK::ImageOrientation;

  /// The group knows its collection, which may be null, but is not yet listed in it.
  static PhotoGroup* Create(PhotoGroups* owner, CameraType cameraType);
  /// A copy with copies of the photos and the same GUID, but without owner or alias.
  PhotoGroup* Clone() const;

  KernelType GetKernelType() const override { return KernelType::PhotoGroup; }
  /// Null once the collection is gone.
  PhotoGroups* GetOwner() const { return owner_.get(); }

  // Photos.

  const std::vector<RefPtr<Photo>>& GetPhotos() const { return photos_; }
  /// A photo without an ID gets the project's next. False for null.
  bool AddPhoto(Photo* photo);
  /// Moves the photos that have a rotation to the front; both parts keep their order.
  void MoveOrientedPhotosFirst();
  /// Whether the photo has this group's size, camera and folder.
  bool MatchesPhoto(const Photo& photo) const;
  /// The system of the first photo's pose metadata: "UnKnown" when it has none, and empty without
  /// photos.
  std::string GetPoseSRSDefinition() const;

  /// Takes the photo's camera, size and folder, and its middle unless there is a principal point.
  void InitFromPhoto(const Photo& photo);
  /// Takes the lens from the calibration in the EXIF record, else from the camera database, else
  /// from the EXIF focal lengths. `match` receives the database's entry, if any. Always true.
  bool InitFromCameraDatabase(boost::optional<CameraModel>& match);

  // Focal lengths.

  /// In pixels: the stored value, else from millimetres, else from the 35 mm equivalent.
  boost::optional<double> GetFocalLength() const;
  bool HasValidFocalLength() const { return GetFocalLength().value_or(0) > 0; }
  /// Stores the focal length in pixels, and derives nothing from it.
  void SetFocalLength(const boost::optional<double>& pixels) { focalLengthPixel_ = pixels; }
  /// Also derives the millimetres, or without a sensor size the 35 mm equivalent. The derived value
  /// reaches this group's namesakes in the owner's photo blocks.
  void SetFocalLengthPixel(double pixels);

  /// Each of these two setters derives the 35 mm equivalent once both values are there. The focal
  /// length reaches this group's namesakes in the owner's photo blocks.
  const boost::optional<double>& GetFocalLengthMM() const { return focalLengthMM_; }
  void SetFocalLengthMM(const boost::optional<double>& millimetres);
  const boost::optional<double>& GetSensorSize() const { return sensorSize_; }
  void SetSensorSize(const boost::optional<double>& millimetres);

  /// The stored value, else derived.
  boost::optional<double> GetFocalLength35mm() const;
  void SetFocalLength35mm(const boost::optional<double>& value) { focalLength35mm_ = value; }

  // The other parameters. Sizes and points are in pixels.

  CameraType GetCameraType() const { return cameraType_; }
  void SetCameraType(CameraType type) { cameraType_ = type; }
  ImageOrientation GetImageOrientation() const { return imageOrientation_; }
  void SetImageOrientation(ImageOrientation orientation) { imageOrientation_ = orientation; }
  /// The most pixels along either side of a photo that a group accepts from a document. Beyond
  /// it, the work of a division grows with nothing to show for it.
  static constexpr int kLargestImageSide = 200000;
  /// Whether both sides are positive and at most `kLargestImageSide`.
  static bool IsAcceptedImageSize(const Eigen::Vector2i& size) {
    return size.minCoeff() > 0 && size.maxCoeff() <= kLargestImageSide;
  }
  const boost::optional<Eigen::Vector2i>& GetImageSize() const { return imageSize_; }
  void SetImageSize(const boost::optional<Eigen::Vector2i>& size) { imageSize_ = size; }
  const boost::optional<Eigen::Vector2d>& GetPrincipalPoint() const { return principalPoint_; }
  void SetPrincipalPoint(const boost::optional<Eigen::Vector2d>& point) { principalPoint_ = point; }
  const boost::optional<Distortion>& GetDistortion() const { return distortion_; }
  void SetDistortion(const boost::optional<Distortion>& distortion) { distortion_ = distortion; }
  const boost::optional<double>& GetAspect() const { return aspect_; }
  void SetAspect(const boost::optional<double>& aspect) { aspect_ = aspect; }
  const boost::optional<double>& GetSkew() const { return skew_; }
  void SetSkew(const boost::optional<double>& skew) { skew_ = skew; }
  const boost::optional<FisheyeDistortion>& GetFisheyeDistortion() const {
    return fisheyeDistortion_;
  }
  const boost::optional<Eigen::Matrix2d>& GetFisheyeFocal() const { return fisheyeFocal_; }

  const ExifInfo& GetExif() const { return exif_; }
  ExifInfo& GetExif() { return exif_; }
  const Path& GetImageDirectory() const { return imageDirectory_; }

 private:
  friend class PhotoGroups;
  friend void readPhotoGroup(const Tree& node, PhotoGroup& group);
  friend void emitPhotoGroup(XmlSink& sink, const PhotoGroup& group);
  friend void appendPhotosRead(PhotoGroup& group, std::vector<RefPtr<Photo>> photos);

  static constexpr double kFilmWidth = 36;

  PhotoGroup() = default;
  PhotoGroup(const PhotoGroup&) = default;

  /// In pixels; none unless it is positive.
  boost::optional<double> GetLargerSide() const;
  void DeriveFocalLength35mm();
  void CopyToNamesakes(boost::optional<double> PhotoGroup::*member) const;

  void TakeCalibration(const Eigen::VectorXd& dewarpData, const CameraModel* camera);
  void TakeCamera(const CameraModel& camera);

  ExifInfo exif_;
  Path imageDirectory_;
  CameraType cameraType_ = CameraType::Perspective;
  ImageOrientation imageOrientation_ = ImageOrientation::XRightYDown;
  boost::optional<double> sensorSize_;
  boost::optional<double> focalLengthPixel_;
  boost::optional<double> focalLengthMM_;
  boost::optional<double> focalLength35mm_;
  boost::optional<Eigen::Vector2i> imageSize_;
  boost::optional<Eigen::Vector2d> principalPoint_;
  boost::optional<Distortion> distortion_ = Distortion(0, 0, 0, 0, 0, 1);
  boost::optional<FisheyeDistortion> fisheyeDistortion_;
  boost::optional<Eigen::Matrix2d> fisheyeFocal_;
  boost::optional<double> aspect_ = 1.0;
  boost::optional<double> skew_ = 0.0;
  std::vector<RefPtr<Photo>> photos_;
  OwnerPtr<PhotoGroups> owner_;
};

/// Appends the node's photos, with their stored IDs. The GUID is not written.
void readPhotoGroup(const Tree& node, PhotoGroup& group);
void writePhotoGroup(Tree& node, const PhotoGroup& group);
/// The content of a "PhotoGroup" element, a photo at a time.
void emitPhotoGroup(XmlSink& sink, const PhotoGroup& group);

}  // namespace quiltmere::master
