#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <boost/optional.hpp>
#include <quiltmereSDK/CameraType.h>
#include <quiltmereSDK/Handle.h>
#include <quiltmereSDK/ImageOrientation.h>
#include <quiltmereSDK/Photo.h>

namespace quiltmere::master {
class PhotoGroup;
}

namespace quiltmereSDK {

class PhotoGroups;

/// One camera, and the photos that share its parameters. A parameter that is not known is an empty
/// optional.
class QUILTMERE_API PhotoGroup : public HandleOf<quiltmere::master::PhotoGroup, NamedHandle> {
 public:
  /// An empty group for that collection, which lists it only after PhotoGroups::AddPhotoGroup. Null
  /// for a null collection.
  static PhotoGroup* Create(PhotoGroups* groups, CameraType type);

  /// Appends the photo itself, which gets the project's next photo ID unless it has one. The first
  /// photo gives the group its camera, its image size and, unless it has one, its principal point.
  /// False for null.
  bool AddPhoto(Photo* photo);
  /// Appends a handle for each photo to `photos`. False only when memory runs out.
  bool GetPhotos(std::vector<SmartPtr<Photo>>& photos) const;
  /// How many photos the group has.
  std::uint64_t GetNumPhotos() const;

  /// The lens model.
  CameraType GetCameraType();
  /// Sets it.
  void SetCameraType(CameraType value);
  /// The camera axes to which the rotations in the photos' pose metadata lead.
  ImageOrientation GetImageOrientation();
  /// Sets them.
  void SetImageOrientation(ImageOrientation value);
  /// Width and height in pixels. A group without them takes no part in an adjustment.
  boost::optional<Eigen::Vector2i> GetImageSize();
  /// Sets them.
  void SetImageSize(const boost::optional<Eigen::Vector2i>& value);

  /// The focal length in pixels: as set, else from millimetres and the sensor size, else from the
  /// 35 mm equivalent.
  boost::optional<double> GetFocalLength();
  /// Sets it, and derives nothing from it.
  void SetFocalLength(const boost::optional<double>& value);
  /// The focal length in millimetres.
  boost::optional<double> GetFocalLength_mm();
  /// Sets it and, when there is a sensor size, the 35 mm equivalent.
  void SetFocalLength_mm(const boost::optional<double>& value);
  /// The 35 mm equivalent of the focal length: as set, else from pixels and the image size.
  boost::optional<double> GetFocalLength_35mm();
  /// Sets it, and derives nothing from it.
  void SetFocalLength_35mm(const boost::optional<double>& value);
  /// The sensor's longer side in millimetres.
  boost::optional<double> GetSensorSize();
  /// Sets it and, when there is a focal length in millimetres, the 35 mm equivalent.
  void SetSensorSize(const boost::optional<double>& value);

  /// The principal point, in pixels from the top-left corner.
  boost::optional<Eigen::Vector2d> GetPrincipalPoint();
  /// Sets it.
  void SetPrincipalPoint(const boost::optional<Eigen::Vector2d>& value);
  /// The ratio of the vertical to the horizontal focal length: 1 at first.
  boost::optional<double> GetAspect();
  /// Sets it.
  void SetAspect(const boost::optional<double>& value);
  /// The skew between the image axes: 0 at first.
  boost::optional<double> GetSkew();
  /// Sets it.
  void SetSkew(const boost::optional<double>& value);
  /// The lens distortion: K1, K2, K3, P1, P2 and the direction flag Dir.
  boost::optional<Eigen::Matrix<double, 6, 1>> GetDistortion();
  /// Sets it.
  void SetDistortion(const boost::optional<Eigen::Matrix<double, 6, 1>>& value);

  /// Whether GetFocalLength gives a positive value.
  bool HasValidFocalLen() const;

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~PhotoGroup() override = default;
};

}  // namespace quiltmereSDK
