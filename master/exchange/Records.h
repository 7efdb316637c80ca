#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/optional.hpp>

#include "core/camera/IdIndexedVector.h"
#include "foundation/platform/Path.h"

// A BlocksExchange document in memory: one record for each kind of element, with fields named as
// its children. An empty optional is an absent element. The values are the document's own: angles
// in degrees, lengths on the sensor in millimetres, and positions in the system that an `SRSId`
// names.

namespace quiltmere::master::BlocksExchange {

using boost::optional;

/// Unaligned, since a document holds tens of millions.
using Vector2 = Eigen::Matrix<double, 2, 1, Eigen::DontAlign>;

struct SRS {
  std::int32_t id = -1;
  std::wstring Name;
  std::string Definition;
};

struct Distortion {
  double K1 = 0;
  double K2 = 0;
  double K3 = 0;
  /// The project model holds these two the other way round.
  double P1 = 0;
  double P2 = 0;
};

struct Pose {
  optional<std::int32_t> SRSId;
  /// From the world to the camera, whose axes are those of the group's `CameraOrientation`.
  optional<Eigen::Matrix3d> Rotation;
  optional<double> Yaw;
  optional<double> Pitch;
  optional<double> Roll;
  /// Read, never written.
  optional<double> Heading;
  optional<double> Omega;
  optional<double> Phi;
  optional<double> Kappa;
  Eigen::Vector3d Center = Eigen::Vector3d::Zero();
};

struct ExifData {
  optional<Eigen::Vector2d> ImageDimensions;
  optional<Eigen::Vector2d> PixelDimensions;
  optional<double> Latitude;
  optional<double> Longitude;
  optional<double> Altitude;
  optional<double> FocalLength;
  optional<double> FocalLength35mmEq;
  optional<std::string> Make;
  optional<std::string> Model;
  optional<Eigen::Vector3d> YawPitchRoll;
};

struct Photo {
  std::int32_t Id = -1;
  Path ImagePath;
  optional<BlocksExchange::Pose> Pose;
  /// The pose as it was known before the adjustment.
  optional<BlocksExchange::Pose> PoseMetadata;
  optional<std::int32_t> Component;
  optional<double> NearDepth;
  optional<double> MedianDepth;
  optional<double> FarDepth;
  optional<BlocksExchange::ExifData> ExifData;
};

struct Photogroup {
  optional<std::int32_t> SRSId;
  std::wstring Name;
  std::wstring Description;
  std::int32_t ImageWidth = 0;
  std::int32_t ImageHeight = 0;
  optional<std::string> CameraModelType;
  optional<double> PixelSize;
  /// Along the longer side of the image.
  optional<double> SensorSize;
  optional<double> FocalLength;
  optional<double> FocalLengthPixels;
  optional<std::string> CameraOrientation;
  optional<Eigen::Vector2d> PrincipalPoint;
  /// From the image's centre. Read, never written.
  optional<Eigen::Vector2d> PrincipalPointMM;
  optional<double> AspectRatio;
  optional<double> Skew;
  optional<BlocksExchange::Distortion> Distortion;
  std::vector<Photo> Photos;
};

struct Measurement {
  std::int32_t PhotoId = 0;
  optional<Path> ImagePath;
  optional<Vector2> ImagePosition;
  /// Read, never written.
  optional<Vector2> ImagePositionMM;
};

struct ControlPoint {
  bool IsSurveyedHorizontally() const { return Category != "Vertical"; }
  bool IsSurveyedVertically() const { return Category != "Horizontal"; }

  optional<std::int32_t> SRSId;
  std::wstring Name;
  std::wstring Description;
  optional<Eigen::Vector3d> Position;
  std::string Category;
  double VerticalAccuracy = std::numeric_limits<double>::quiet_NaN();
  double HorizontalAccuracy = std::numeric_limits<double>::quiet_NaN();
  std::vector<Measurement> Measurements;
  bool CheckPoint = false;
};

struct TiePoint {
  /// Written, never read.
  optional<std::int32_t> Id;
  optional<std::int32_t> SRSId;
  std::wstring Name;
  std::wstring Description;
  optional<Eigen::Vector3d> Position;
  /// Red, green and blue, from 0 to 1.
  optional<Eigen::Vector3d> Color;
  optional<std::string> Type;
  std::vector<Measurement> Measurements;
  bool CheckPoint = false;
};

template <class Point>
struct PointList {
  optional<std::int32_t> SRSId;
  /// A vector of millions would need three times their memory as it grows.
  std::deque<Point> Points;
};

using ControlPointList = PointList<ControlPoint>;
using TiePointList = PointList<TiePoint>;

struct Block {
  std::wstring Name;
  std::wstring Description;
  std::string Type;
  optional<double> PhotoDownsamplingRate;
  optional<double> MinimumViewingDistance;
  optional<double> MaximumViewingDistance;
  optional<std::int32_t> SRSId;
  std::vector<Photogroup> Photogroups;
  optional<ControlPointList> ControlPoints;
  optional<TiePointList> TiePoints;
};

/// Takes the tie points of a document one at a time, as they are read, in place of the document.
class TiePointSink {
 public:
  virtual ~TiePointSink() = default;
  /// `block` counts the document's blocks from 0. The record is reused once this returns.
  virtual void Take(const TiePoint& point, std::size_t block) = 0;
};

struct Document {
  /// Adds the system, unless its id is negative or taken: that is reported on standard output.
  void AddSRS(const SRS& system) { SpatialReferenceSystems.Insert(system); }

  core::IdIndexedVector<SRS> SpatialReferenceSystems;
  std::deque<Block> Blocks;
  /// Where relative image paths start.
  optional<Path> BaseImagePath;
};

}  // namespace quiltmere::master::BlocksExchange
