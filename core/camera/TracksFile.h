#pragma once

#include <iosfwd>
#include <optional>
#include <vector>

#include "core/camera/TrackPoint.h"
#include "core/geodesy/Pose.h"
#include "foundation/platform/Path.h"

// Tracks as a binary PLY point set. A pose, where one is given, moves positions and directions.

namespace quiltmere::core {

/// A compressed file is enciphered too.
enum class TracksFileForm { Plain, Enciphered, Compressed };

struct TracksPlyOptions {
  bool positionsOnly = false;
  /// Stores positions as 32-bit floats.
  bool singlePrecision = false;
  std::optional<Pose> pose = {};
};

/// False, leaving the old file, when it cannot be written or a track has more observations than
/// the 65,535 that it can hold.
bool writeTracks(const std::vector<TrackPoint>& tracks, const Path& file, TracksFileForm form,
                 const TracksPlyOptions& options = {});

/// Replaces `tracks`. A compressed file is recognised whatever `form` says. False, with `tracks`
/// as they were, for a file that is missing, cut short or no point set. `layout`, when given,
/// learns how the file keeps its tracks: whether it holds positions only, and whether they are
/// rounded to 32-bit floats.
bool readTracks(std::vector<TrackPoint>& tracks, const Path& file, TracksFileForm form,
                const std::optional<Pose>& pose = {}, TracksPlyOptions* layout = nullptr);

/// The same for the bare document. Any format of PLY is read.
bool writeTracksPly(const std::vector<TrackPoint>& tracks, std::ostream& out,
                    const TracksPlyOptions& options = {});
bool readTracksPly(std::vector<TrackPoint>& tracks, std::istream& in,
                   const std::optional<Pose>& pose = {}, TracksPlyOptions* layout = nullptr);

}  // namespace quiltmere::core
