#pragma once

#include <map>
#include <optional>
#include <unordered_map>

#include "core/camera/CalibrationPoint.h"
#include "core/geodesy/SRSTransformation.h"
#include "foundation/IntegerIndex.h"
#include "master/exchange/Records.h"

// Single records of a document as objects of the project model, which belong to no project yet.

namespace quiltmere::master {

class ControlPoint;
class Photo;
class PhotoGroup;

/// The reference systems of one document.
class DocumentSystems {
 public:
  struct System {
    const core::SpatialReference* reference;
    /// Null when no conversion is known; coordinates then stay as they are.
    RefPtr<core::SRSTransformation> toEcef;
  };

  /// None, with an ERROR line, when a definition is not understood.
  static std::optional<DocumentSystems> Of(const BlocksExchange::Document& document);

  /// The system of the first id that is given, from the innermost element outwards. Null when none
  /// is, or the document lacks that system.
  const System* Find(std::initializer_list<boost::optional<std::int32_t>> ids) const;

 private:
  std::map<std::int32_t, System> systems_;
};

/// From a document's photo ids to the project's.
using PhotoIdMap = std::unordered_map<std::int32_t, int>;

/// The camera, without name or photos. Null, with an ERROR line, when its image size is not one
/// that a group accepts.
RefPtr<PhotoGroup> makePhotoGroup(const BlocksExchange::Photogroup& record);

/// The pose becomes earth-centred where `poseSystem` is known; the metadata stays as it is. Null
/// when the pose cannot be converted.
RefPtr<Photo> makePhoto(const BlocksExchange::Photo& record,
                        const BlocksExchange::Photogroup& group,
                        const boost::optional<Path>& baseImagePath,
                        const DocumentSystems::System* poseSystem,
                        const DocumentSystems::System* metadataSystem);

/// The position stays in its own system.
RefPtr<ControlPoint> makeControlPoint(const BlocksExchange::ControlPoint& record,
                                      const DocumentSystems::System* system,
                                      const PhotoIdMap& photoIds);

/// Finds a document's photo ids among the project's.
IntegerIndex makePhotoIndex(const PhotoIdMap& photoIds);

/// For a record that has a position: the track as the document gives it, with every measurement
/// under the document's photo id. `finishTrack` completes it.
core::CalibrationPoint makeTrack(const BlocksExchange::TiePoint& record);

/// Makes the track earth-centred where `system` is known, and keeps the measurements of the
/// document's photos, under their IDs in the project. False when the position cannot be
/// converted, which leaves it not finite.
bool finishTrack(core::CalibrationPoint& track, const DocumentSystems::System* system,
                 const IntegerIndex& photos);

}  // namespace quiltmere::master
