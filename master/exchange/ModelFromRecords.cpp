/*
 * Converts parsed BlocksExchange records one by one into model objects, turning poses and tie
 * points to earth-centred coordinates where a conversion is known. DocumentSystems is built first,
 * and its Find picks the system that a conversion is given. makeControlPoint and finishTrack also
 * translate photo ids, so the document's photos must have their project IDs by then. Tracks take
 * two steps: makeTrack copies what the file says, and finishTrack converts position and ids. A
 * record that is of no use shows as a null pointer, an empty optional or false.
 */
#include "master/exchange/ModelFromRecords.h"

#include "core/geodesy/Angles.h"
#include "core/geodesy/Rotations.h"
#include "core/geodesy/SpatialReference.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/Log.h"
#include "master/photo/ImageOrientation.h"
#include "master/photo/PhotoGroup.h"
#include "master/project/ControlPoint.h"

namespace quiltmere::master {
namespace {

using boost::optional;
using Eigen::Matrix3d;
using Eigen::Vector2d;
using Eigen::Vector3d;
using System = DocumentSystems::System;

// Null both for a missing system and for one without a conversion, so callers need a single test
// before they leave coordinates as they are.
const core::SRSTransformation* toEcefOf(const System* system) {
  return system ? system->toEcef.get() : nullptr;
}

/// From the group's camera axes to the model's. None for a name that is not known.
optional<Matrix3d> modelFromCameraAxes(const BlocksExchange::Photogroup& group) {
  // A group that names no orientation is taken to use the model's axes already. An unknown name
  // gives none instead, and makePose then leaves out the rotation.
  if (!group.CameraOrientation) return Matrix3d(Matrix3d::Identity());
  const auto orientation = findImageOrientation(*group.CameraOrientation);
  if (!orientation) return boost::none;
  return Matrix3d(orientationMatrix(*orientation).transpose());
}

/// Millimetres on the sensor for each pixel.
optional<double> pixelPitch(const BlocksExchange::Photogroup& record) {
  const double largerSide = std::max(record.ImageWidth, record.ImageHeight);
  // PixelSize wins; otherwise SensorSize is spread over the larger image side, so 36 mm over 6000
  // pixels gives 0.006. With neither, the pitch is 0, which the next line turns into none, as it
  // does the NaN or infinity that an image size of 0 would give.
  const double pitch = record.PixelSize.value_or(record.SensorSize.value_or(0) / largerSide);
  return boost::make_optional(pitch > 0 && std::isfinite(pitch), pitch);
}

// In pixels. A position given in pixels is used as it stands, and one in millimetres counts from
// the image centre, so it needs a pixel pitch; without one the centre is the answer.
Vector2d principalPoint(const BlocksExchange::Photogroup& record) {
  if (record.PrincipalPoint) return *record.PrincipalPoint;
  // Whole coordinates lie at pixel centres, hence the 1 taken off: 6000 x 4000 pixels have their
  // centre at (2999.5, 1999.5).
  Vector2d centre((record.ImageWidth - 1.0) / 2, (record.ImageHeight - 1.0) / 2);
  const auto pitch = pixelPitch(record);
  if (!record.PrincipalPointMM || !pitch) return centre;
  const Matrix3d axes = modelFromCameraAxes(record).value_or(Matrix3d::Identity());
  // The offset is measured along the camera's axes, so it is turned to the model's before it is
  // added. Only the upper left 2 x 2 part matters, since the offset lies in the image plane.
  return centre + axes.topLeftCorner<2, 2>() * (*record.PrincipalPointMM / *pitch);
}

void setLens(PhotoGroup& group, const BlocksExchange::Photogroup& record) {
  if (record.PixelSize) {
    // The reverse of the division in pixelPitch: the sensor size always belongs to the larger
    // side, and must do so in both places for the two to agree.
    group.SetSensorSize(*record.PixelSize * std::max(record.ImageWidth, record.ImageHeight));
  } else if (record.SensorSize) {
    group.SetSensorSize(record.SensorSize);
  }
  if (record.FocalLength) group.SetFocalLengthMM(record.FocalLength);
  // A focal length in millimetres is preferred, but gives pixels only with a pitch: 24 mm at 0.006
  // mm makes 4000 pixels. Otherwise the length that the file gives in pixels is used, if there is
  // one.
  if (const auto pitch = pixelPitch(record); pitch && record.FocalLength) {
    group.SetFocalLengthPixel(*record.FocalLength / *pitch);
  } else if (record.FocalLengthPixels) {
    group.SetFocalLengthPixel(*record.FocalLengthPixels);
  }
  group.SetPrincipalPoint(principalPoint(record));
  group.SetAspect(record.AspectRatio.value_or(1));
  group.SetSkew(record.Skew.value_or(0));
  if (const auto& lens = record.Distortion) {
    // P2 is handed over before P1. Putting them in numerical order would exchange the two
    // tangential terms of the lens.
    group.SetDistortion(Distortion(lens->K1, lens->K2, lens->K3, lens->P2, lens->P1, 1));
  }
}

// A triple with one angle missing counts as not given at all, rather than as one with a zero
// angle.
optional<Vector3d> allOf(optional<double> a, optional<double> b, optional<double> c) {
  if (!a || !b || !c) return boost::none;
  return Vector3d(*a, *b, *c);
}

/// In the file's own frames; zero when the pose gives none.
Matrix3d rotationOf(const BlocksExchange::Pose& pose) {
  const auto from = [](auto convention, const Vector3d& degrees) {
    using core::toRadians;
    return convention(toRadians(degrees[0]), toRadians(degrees[1]), toRadians(degrees[2]));
  };
  // The first complete form wins: matrix, then omega, phi and kappa, then yaw, pitch and roll. The
  // zero matrix can stand for "none" at the end because no rotation is zero.
  if (pose.Rotation) return *pose.Rotation;
  if (const auto angles = allOf(pose.Omega, pose.Phi, pose.Kappa)) {
    return from(core::rotationFromOmegaPhiKappa, *angles);
  }
  if (const auto angles = allOf(pose.Yaw, pose.Pitch, pose.Roll)) {
    return from(core::rotationFromHeadingPitchRoll, *angles);
  }
  return Matrix3d::Zero();
}

Pose makePose(const BlocksExchange::Pose& record, const BlocksExchange::Photogroup& group,
              const core::SRSTransformation* toEcef) {
  Pose pose(core::SpatialReference::kNoKey,
            toEcef ? toEcef->Transform(record.Center) : record.Center);
  const auto axes = modelFromCameraAxes(group);
  const Matrix3d cameraFromFile = rotationOf(record);
  // The position is still of use without a rotation, so the pose is returned with its centre
  // alone. A matrix of zeros in the file ends here too.
  if (!axes || cameraFromFile == Matrix3d::Zero()) return pose;
  const auto ecefFromFile = toEcef ? toEcef->GetRotation(record.Center) : boost::none;
  // Read from right to left: earth-centred axes to the file's, those to the camera's, and those to
  // the model's. The transpose serves as the inverse of ecefFromFile, which is taken at this
  // camera's centre because local axes turn from place to place. Without it the file's axes are
  // kept.
  pose.rotation = *axes * cameraFromFile * ecefFromFile.value_or(Matrix3d::Identity()).transpose();
  return pose;
}

PoseMetaData makeMetadata(const BlocksExchange::Pose& record, const System* system) {
  PoseMetaData metadata;
  if (system) metadata.srsId = system->reference->GetKey();
  metadata.center = record.Center;
  // Only one form is kept, unconverted. Yaw, pitch and roll come before omega, phi and kappa here,
  // the reverse of rotationOf, so for a record with both triples the metadata and the pose draw on
  // different angles.
  if (record.Rotation) {
    metadata.rotation = record.Rotation;
  } else if (const auto ypr = allOf(record.Yaw, record.Pitch, record.Roll)) {
    metadata.ypr = ypr;
  } else {
    metadata.opk = allOf(record.Omega, record.Phi, record.Kappa);
  }
  return metadata;
}

ExifInfo makeExif(const BlocksExchange::ExifData& record) {
  ExifInfo exif;
  if (const auto& size = record.ImageDimensions) {
    // The record holds the dimensions as real numbers. They are cut to whole ones, and one that
    // gives no int becomes 0.
    exif.imageSize = Eigen::Vector2i(truncateTo<int>(size->x()).value_or(0),
                                     truncateTo<int>(size->y()).value_or(0));
  }
  exif.pixelSize = record.PixelDimensions;
  exif.latitude = record.Latitude;
  exif.longitude = record.Longitude;
  exif.altitude = record.Altitude;
  exif.focalLength = record.FocalLength;
  exif.focalLength35mm = record.FocalLength35mmEq;
  exif.cameraMaker = record.Make;
  exif.cameraModel = record.Model;
  exif.yawPitchRoll = record.YawPitchRoll;
  return exif;
}

Path imagePath(const Path& stored, const optional<Path>& base) {
  // Without a base the stored path is left untouched. A relative base is made absolute before
  // anything is resolved against it.
  if (!base) return stored;
  return resolveStoredPath(isStoredAbsolute(*base) ? *base : absolutePath(*base), stored);
}

}  // namespace

std::optional<DocumentSystems> DocumentSystems::Of(const BlocksExchange::Document& document) {
  const RefPtr<core::SpatialReference> ecef =
      core::SpatialReference::Create(utf8ToWide(core::kEcefDefinition), core::kEcefDefinition);
  DocumentSystems result;
  for (const BlocksExchange::SRS& record : document.SpatialReferenceSystems) {
    const auto* reference =
        core::SpatialReferenceManager::Instance()->GetOrCreate(record.Definition, record.Name);
    // One definition that is not understood refuses the whole document, even if no element refers
    // to it.
    if (!reference) {
      logError("cannot import a block in the reference system:", record.Definition);
      return std::nullopt;
    }
    // When an id occurs twice, the later definition replaces the earlier one.
    result.systems_[record.id] = {reference,
                                  core::SRSTransformation::Create(reference, ecef.get())};
  }
  return result;
}

const System* DocumentSystems::Find(std::initializer_list<optional<std::int32_t>> ids) const {
  for (const auto& id : ids) {
    if (!id) continue;
    const auto found = systems_.find(*id);
    // The first id given decides, found or not. For {none, 3, 1} only 3 is looked up, and a
    // document without system 3 gives null rather than falling back to 1. The pointer leads into
    // this object, which must outlive its use.
    return found == systems_.end() ? nullptr : &found->second;
  }
  return nullptr;
}

RefPtr<PhotoGroup> makePhotoGroup(const BlocksExchange::Photogroup& record) {
  // Checked before anything else, since the size is what the lens values are derived from.
  if (!PhotoGroup::IsAcceptedImageSize({record.ImageWidth, record.ImageHeight})) {
    logError("photo group image size out of range:", record.ImageWidth, "x", record.ImageHeight,
             ",group:", record.Name);
    return nullptr;
  }
  RefPtr<PhotoGroup> group = PhotoGroup::Create(nullptr, CameraType::Perspective);
  group->SetDescription(record.Description);
  group->SetImageSize(Eigen::Vector2i(record.ImageWidth, record.ImageHeight));
  // A fisheye's parameters mean something else than those of the model's camera.
  if (record.CameraModelType.value_or("") != "Fisheye") setLens(*group, record);
  if (record.CameraOrientation) {
    group->SetImageOrientation(imageOrientationFromString(*record.CameraOrientation));
  }
  return group;
}

RefPtr<Photo> makePhoto(const BlocksExchange::Photo& record,
                        const BlocksExchange::Photogroup& group,
                        const optional<Path>& baseImagePath, const System* poseSystem,
                        const System* metadataSystem) {
  // The photo starts without an ID; whoever adds it to a project has to choose one.
  RefPtr<Photo> photo = Photo::Create(toWide(imagePath(record.ImagePath, baseImagePath)),
                                      Photo::kNoId, Photo::Metadata::Skip);
  photo->SetImageSize(group.ImageWidth, group.ImageHeight);
  photo->SetDepths(record.NearDepth.value_or(0), record.MedianDepth.value_or(0),
                   record.FarDepth.value_or(0));
  if (record.Pose) {
    photo->SetPose(makePose(*record.Pose, group, toEcefOf(poseSystem)));
    // Catches a conversion that failed as well as a centre that was not finite in the file.
    if (!photo->GetPose().center->allFinite()) return nullptr;
  }
  if (record.PoseMetadata) {
    photo->SetPoseMeta(makeMetadata(*record.PoseMetadata, metadataSystem));
  } else if (record.Pose) {
    // Without metadata of its own, a photo keeps its pose as the file gave it. That goes with
    // poseSystem, since the coordinates are the pose's.
    photo->SetPoseMeta(makeMetadata(*record.Pose, poseSystem));
  }
  if (record.ExifData) photo->SetExif(makeExif(*record.ExifData));
  return photo;
}

RefPtr<ControlPoint> makeControlPoint(const BlocksExchange::ControlPoint& record,
                                      const System* system, const PhotoIdMap& photoIds) {
  RefPtr<ControlPoint> point = ControlPoint::Create();
  point->SetDescription(record.Description);
  point->SetPosition(record.Position);
  // A point surveyed both ways passes both tests and keeps the category it was created with.
  if (!record.IsSurveyedVertically()) point->SetCategory(ControlPoint::Category::Horizontal);
  if (!record.IsSurveyedHorizontally()) point->SetCategory(ControlPoint::Category::Vertical);
  point->SetCheckPoint(record.CheckPoint);
  // NaN marks an accuracy that the file does not give; the point's own value then stays.
  if (!std::isnan(record.VerticalAccuracy)) point->SetVerticalPrecision(record.VerticalAccuracy);
  if (!std::isnan(record.HorizontalAccuracy))
    point->SetHorizontalPrecision(record.HorizontalAccuracy);

  std::vector<Measurement> measurements;
  for (const BlocksExchange::Measurement& measurement : record.Measurements) {
    const auto photo = photoIds.find(measurement.PhotoId);
    // A measurement is dropped when its photo is not in the map, so photos have to be converted
    // before control points.
    if (photo == photoIds.end() || !measurement.ImagePosition) continue;
    measurements.push_back({photo->second, *measurement.ImagePosition});
  }
  point->SetMeasurements(std::move(measurements));
  if (system) {
    point->SetSRSId(system->reference->GetKey());
    point->SetSRSWKT(system->reference->GetWKT());
  }
  return point;
}

IntegerIndex makePhotoIndex(const PhotoIdMap& photoIds) {
  // Built from a copy of the pairs: photos added to the map later are not found in the index.
  return IntegerIndex(std::vector<std::pair<std::int64_t, int>>(photoIds.begin(), photoIds.end()));
}

core::CalibrationPoint makeTrack(const BlocksExchange::TiePoint& record) {
  constexpr double kBrightest = 255;
  core::CalibrationPoint track;
  // Read without a test, so the caller must have made sure that there is a position.
  track.position = *record.Position;
  for (int i = 0; record.Color && i < 3; ++i) {
    // Colours run from 0 to 1 in the file and from 0 to 255 here; 0.5 gives 127.5, which is
    // rounded to 128. Values outside the range are clamped first.
    track.flags[i] = std::lround(std::clamp((*record.Color)[i], 0.0, 1.0) * kBrightest);
  }
  track.measurements.reserve(record.Measurements.size());
  for (const BlocksExchange::Measurement& measurement : record.Measurements) {
    // Unlike in makeControlPoint, a measurement without an image position is kept, at (0, 0).
    track.measurements.emplace_back(
        measurement.PhotoId, measurement.ImagePosition.value_or(BlocksExchange::Vector2::Zero()));
  }
  return track;
}

bool finishTrack(core::CalibrationPoint& track, const System* system, const IntegerIndex& photos) {
  if (const auto* toEcef = toEcefOf(system)) track.position = toEcef->Transform(track.position);
  // Compacts the list in place. `kept` never runs ahead of the loop, so nothing unread is
  // overwritten: of photos 7, 8 and 9 with 8 unknown, the third moves to second place and the tail
  // is erased. A track may end up with no measurements and still succeed.
  auto kept = track.measurements.begin();
  for (const core::Measurement& measurement : track.measurements) {
    const auto photo = photos.Find(measurement.viewId);
    if (!photo) continue;
    *kept = measurement;
    (kept++)->viewId = *photo;
  }
  track.measurements.erase(kept, track.measurements.end());
  return track.position.allFinite();
}

}  // namespace quiltmere::master
