/*
 * Writes AT blocks and plain photo groups as BlocksExchange documents. For a block, BlockExport
 * loads it, prepares the transformations if it is geographic, writes undistorted images if asked
 * to, and then builds the records. The photos come first, because the set of exported ones decides
 * which measurements of control points and tracks are kept. Tie points are not collected in the
 * document but written one by one to the stream. Photo groups need no block: their document
 * carries the recorded poses, brought into one common system.
 */
#include <algorithm>
#include <unordered_set>

#include "core/geodesy/SRSTransformation.h"
#include "core/geodesy/SpatialReference.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/Containers.h"
#include "foundation/Guard.h"
#include "foundation/storage/PartFile.h"
#include "master/exchange/DocumentWriter.h"
#include "master/exchange/RecordsFromModel.h"
#include "master/exchange/Undistortion.h"
#include "master/photo/ImageOrientation.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/ControlPoint.h"

namespace quiltmere::master {
namespace {

using core::SpatialReference;
using core::SRSTransformation;

/// Longitude, latitude and height above the geoid, as cameras record them.
constexpr char kGeodeticDefinition[] = "EPSG:4326+5773";
// A block with two control points is exported without any.
constexpr std::size_t kFewestControlPoints = 3;

RefPtr<SpatialReference> makeReference(const std::string& definition) {
  return SpatialReference::Create(utf8ToWide(definition), definition);
}

// The flag is set only if replaceFile gets as far as calling the writer. This tells a file that
// could not be opened, which is reported with the caller's message, from one whose writing failed.
bool writeFile(const Path& file, const char* notOpened, const ContentWriter& write) {
  bool opened = false;
  const bool written = replaceFile(file, [&](std::ostream& stream) {
    opened = true;
    return guarded([&] { return write(stream); });
  });
  return opened ? written : failToClog(notOpened);
}

/// The export of one AT block.
class BlockExport {
 public:
  // Keeps references only, so the block and the options must outlive the export.
  BlockExport(AeroTriangulation& block, const ATExportOptions& options)
      : block_(block), options_(options) {}

  bool Write(const Path& file) {
    // The block is loaded before it is asked whether it is geographic, and the systems are ready
    // before AddBlock, whose records use their ids and transformations.
    if (!IsReadable() || (block_.IsGeographic() && !PrepareSystems())) return false;
    if (IsUndistorted() && !RemoveImagesDisto(block_, options_.UndistortedImageDir)) {
      return fail("RemoveImagesDisto Failed");
    }
    AddBlock();
    return writeFile(file, "open file for export AT XML failed", [this](std::ostream& stream) {
      if (options_.ExportTiePoints) {
        WriteWithTiePoints(stream);
      } else {
        stream << formatDocument(document_);
      }
      return true;
    });
  }

 private:
  bool IsUndistorted() const { return !options_.UndistortedImageDir.empty(); }

  bool IsReadable() {
    // Tracks are required only when tie points are to be written.
    return (block_.Load().Succeeded() && block_.IsLoaded() &&
            (!options_.ExportTiePoints || block_.GetTracks())) ||
           fail("cannot export a block that cannot be read:", block_.GetName());
  }

  bool PrepareSystems() {
    // Without a chosen system the coordinates stay earth-centred.
    const std::string definition =
        options_.SRSDefinition.empty() ? core::kEcefDefinition : options_.SRSDefinition;
    const auto exported = makeReference(definition);
    if (!exported) return failToClog("create spatial reference Failed:", definition);
    const auto ecef = makeReference(core::kEcefDefinition);
    exportFromEcef_ = SRSTransformation::Create(ecef.get(), exported.get());
    ecefFromExport_ = SRSTransformation::Create(exported.get(), ecef.get());
    geodeticFromEcef_ =
        SRSTransformation::Create(ecef.get(), makeReference(kGeodeticDefinition).get());
    // The list is still empty here, so the block's system gets id 1; the geodetic one follows it.
    blockSystemId_ = AddSystem(definition);
    geodeticSystemId_ = AddSystem(kGeodeticDefinition);
    // The geodetic transformation may be missing: MetadataRecord then writes the adjusted position
    // in the exported system.
    return exportFromEcef_ && ecefFromExport_;
  }

  std::int32_t AddSystem(const std::string& definition) {
    const auto id = static_cast<std::int32_t>(document_.SpatialReferenceSystems.size() + 1);
    document_.AddSRS({id, utf8ToWide(definition), definition});
    return id;
  }

  // Compares the text of the definitions, so one system written in two ways is listed twice.
  std::int32_t IdOfSystem(const std::string& definition) {
    for (const auto& system : document_.SpatialReferenceSystems) {
      if (system.Definition == definition) return system.id;
    }
    return AddSystem(definition);
  }

  void AddBlock() {
    // The groups must be recorded before the control points, as GroupRecord fills the set that
    // ControlPointRecords asks.
    BlocksExchange::Block record = makeBlockRecord(block_.GetName());
    record.SRSId = blockSystemId_;
    for (const auto& group : block_.GetPhotoGroups()->GetGroups()) {
      record.Photogroups.push_back(GroupRecord(*group));
    }
    if (block_.GetControlPointList().size() >= kFewestControlPoints) {
      record.ControlPoints = ControlPointRecords();
    }
    document_.Blocks.push_back(std::move(record));
  }

  BlocksExchange::Photogroup GroupRecord(const PhotoGroup& group) {
    BlocksExchange::Photogroup record = makeGroupRecord(group, options_);
    // The images that this record names have had their distortion removed, so it must not be
    // described again.
    if (IsUndistorted()) record.Distortion = boost::none;
    for (const auto& photo : group.GetPhotos()) {
      // With ExportAllPhotos a photo without a rotation is listed too, but PoseRecord gives it no
      // pose.
      if (!photo->HasRotation() && !options_.ExportAllPhotos) continue;
      exportedPhotos_.insert(photo->GetID());
      BlocksExchange::Photo& added = record.Photos.emplace_back(makePhotoRecord(*photo));
      if (IsUndistorted()) {
        added.ImagePath = undistortedImagePath(options_.UndistortedImageDir, group, *photo);
      }
      added.Pose = PoseRecord(*photo);
      if (options_.ExportPoseMetadata) added.PoseMetadata = MetadataRecord(*photo);
    }
    return record;
  }

  // A block that is not geographic has no transformation, and its coordinates are written
  // unchanged.
  Eigen::Vector3d ToExport(const Eigen::Vector3d& point) const {
    return exportFromEcef_ ? exportFromEcef_->Transform(point) : point;
  }

  boost::optional<BlocksExchange::Pose> PoseRecord(const Photo& photo) const {
    if (!photo.HasRotation() || !photo.GetPose().center) return boost::none;
    BlocksExchange::Pose record;
    record.Center = ToExport(*photo.GetPose().center);
    // The axes depend on the place, and this transformation starts from the exported system, so it
    // is given the centre that has already been converted.
    const auto axes = ecefFromExport_ ? ecefFromExport_->GetRotation(record.Center) : boost::none;
    // The matrix on the right acts first: a direction in the exported system is turned into the
    // earth-centred one and then by the photo's rotation. Without a transformation the identity
    // leaves the rotation as it is.
    setRotation(record, *photo.GetPose().rotation * axes.value_or(Eigen::Matrix3d::Identity()),
                options_);
    return record;
  }

  /// The recorded position, or else the adjusted one.
  boost::optional<BlocksExchange::Pose> MetadataRecord(const Photo& photo) {
    BlocksExchange::Pose record;
    if (const auto& recorded = photo.GetPoseMeta(); recorded && recorded->center) {
      record.Center = *recorded->center;
      // A recorded position is not converted but written with the id of its own system, which
      // joins the list if it is new.
      if (const auto system = photo.GetPoseMetaSRS()) record.SRSId = IdOfSystem(system->definition);
      return record;
    }
    if (!photo.HasRotation() || !photo.GetPose().center) return boost::none;
    if (geodeticFromEcef_) {
      record.SRSId = geodeticSystemId_;
      record.Center = geodeticFromEcef_->Transform(*photo.GetPose().center);
    } else {
      record.Center = ToExport(*photo.GetPose().center);
    }
    return record;
  }

  BlocksExchange::ControlPointList ControlPointRecords() {
    // Passed on so that a control point's measurements can be limited to the photos in this
    // document.
    const auto isExported = [this](int photoId) { return exportedPhotos_.count(photoId) != 0; };
    BlocksExchange::ControlPointList list;
    for (const auto& point : block_.GetControlPointList()) {
      auto& record = list.Points.emplace_back(makeControlPointRecord(*point, isExported));
      if (!point->GetSRSWKT().empty()) record.SRSId = IdOfSystem(point->GetSRSWKT());
    }
    return list;
  }

  void WriteWithTiePoints(std::ostream& stream) const {
    BlocksExchange::TiePointStream points(stream, document_);
    core::CalibrationPoint exported;
    for (const core::CalibrationPoint& track : *block_.GetTracks()) {
      // A copy is changed, since the tracks belong to the block. It is declared outside the loop
      // so that the memory of its measurements serves again.
      exported = track;
      exported.position = ToExport(track.position);
      // A measurement in a photo that was left out would refer to an id that the document does not
      // have.
      eraseIf(exported.measurements, [this](const core::Measurement& measurement) {
        return exportedPhotos_.count(measurement.viewId) == 0;
      });
      points.Write(exported);
    }
    points.Finish();
  }

  AeroTriangulation& block_;
  const ATExportOptions& options_;
  BlocksExchange::Document document_;
  std::unordered_set<int> exportedPhotos_;
  // For a geographic block only.
  boost::optional<std::int32_t> blockSystemId_;
  boost::optional<std::int32_t> geodeticSystemId_;
  RefPtr<SRSTransformation> exportFromEcef_;
  RefPtr<SRSTransformation> ecefFromExport_;
  RefPtr<SRSTransformation> geodeticFromEcef_;
};

/// The system of the first photo that a group has; null when there is none.
RefPtr<SpatialReference> commonReference(const std::vector<RefPtr<PhotoGroup>>& groups) {
  for (const auto& group : groups) {
    const std::string definition = group->GetPoseSRSDefinition();
    if (!definition.empty()) return makeReference(definition);
  }
  return nullptr;
}

// None when the metadata is not wanted or the photo has no recorded centre. Without a
// transformation to the target the centre is written as it stands.
boost::optional<BlocksExchange::Pose> priorPoseRecord(const Photo& photo,
                                                      const SpatialReference* target,
                                                      const ATExportOptions& options) {
  const auto& prior = photo.GetPoseMeta();
  if (!options.ExportPoseMetadata || !prior || !prior->center) return boost::none;
  const SpatialReference* source =
      prior->srsId ? core::SpatialReferenceManager::Instance()->Find(*prior->srsId) : nullptr;
  const RefPtr<SRSTransformation> toTarget = SRSTransformation::Create(source, target);
  BlocksExchange::Pose record;
  // Refers to the single system that ExportPhotoGroups lists under id 0.
  record.SRSId = 0;
  record.Center = toTarget ? toTarget->Transform(*prior->center) : *prior->center;
  // The rotation is written as recorded; only the centre is transformed.
  if (const auto rotation = prior->GetRotation()) setRotation(record, *rotation, options);
  return record;
}

}  // namespace

bool ImportExportProjectCC::ExportAT(const Path& file, AeroTriangulation* block,
                                     const ATExportOptions& options) {
  // A null block gives false, and nothing is written.
  return block && BlockExport(*block, options).Write(file);
}

bool ImportExportProjectCC::ExportPhotoGroups(const Path& file, const std::wstring& blockName,
                                              const std::vector<RefPtr<PhotoGroup>>& groups,
                                              const ATExportOptions& options) {
  const auto reference = commonReference(groups);
  BlocksExchange::Document document;
  // The system is listed even when no group names one, with an empty name and definition, so that
  // the id 0 used below has an entry.
  document.AddSRS(
      {0, reference ? reference->GetName() : L"", reference ? reference->GetWKT() : ""});
  auto& block = document.Blocks.emplace_back(makeBlockRecord(blockName));
  block.SRSId = 0;
  for (const auto& group : groups) {
    auto& photos = block.Photogroups.emplace_back(makeGroupRecord(*group, options)).Photos;
    for (const auto& photo : group->GetPhotos()) {
      photos.push_back(makePhotoRecord(*photo));
      photos.back().PoseMetadata = priorPoseRecord(*photo, reference.get(), options);
    }
  }
  return writeFile(file, "open file for export PhotoGroup XML failed", [&](std::ostream& stream) {
    // A stream that fails while the text is written makes the writer report failure.
    return !(stream << formatDocument(document)).fail();
  });
}

std::string ImportExportProjectCC::GetOrientationName(int code) {
  return std::string(imageOrientationName(static_cast<ImageOrientation>(code)));
}

Eigen::Matrix3d ImportExportProjectCC::GetOrientationRotation(int code) {
  return orientationMatrix(static_cast<ImageOrientation>(code));
}

}  // namespace quiltmere::master
