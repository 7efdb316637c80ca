/*
 * Prepares the views, tracks and view graph that the tiling works on, and keeps them in three
 * files. Creation converts the block to a calibration, adds control points, moves a geographic
 * block into its ENU frame, makes the views and then the tracks, and derives the graph from both.
 * Loading reads the files back and accepts them only if the tracks fit the views. Both ways drop
 * graph entries of missing views, and a failure at any step gives no data at all.
 */
#include "master/tiling/TilingData.h"

#include <algorithm>

#include "core/camera/Calibration.h"
#include "core/camera/CalibrationViews.h"
#include "core/camera/Similarity.h"
#include "core/camera/TracksFile.h"
#include "core/camera/ViewFiles.h"
#include "core/camera/ViewPositions.h"
#include "core/geodesy/Angles.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "core/geodesy/WGS84Ellipsoid.h"
#include "foundation/platform/FileSystem.h"
#include "master/photo/EcefTransformations.h"
#include "master/project/AeroTriangulation.h"
#include "master/tiling/ViewGraph.h"

namespace quiltmere::master {
namespace {

constexpr std::size_t kMinControlMeasurements = 3;

void logStep(const char* text) { logToClog(LogLevel::Info, text); }

// Only full control points with at least three measurements and a usable reference system become
// tracks. This has to run before the calibration is moved into the ENU frame, so that the points
// move along with the rest.
void addControlPointsToTracks(core::Calibration& calibration) {
  for (const core::CalibrationControlPoint& point : calibration.controlPoints) {
    if (point.category != core::ControlPointCategory::Full) continue;
    if (point.measurements.size() < kMinControlMeasurements) continue;
    const auto* system =
        core::SpatialReferenceManager::Instance()->GetOrCreate(point.srsDefinition, L"");
    if (!system) continue;

    if (system->IsUnknown()) {
      // Without a known system there is nothing to convert from, so the position is taken as it
      // stands.
      calibration.tracks.push_back(point);
    } else if (const auto* toEcef = transformationToEcef(system->GetKey())) {
      // The copy keeps the measurements, and only its position is replaced. A point whose system
      // has no transformation to ECEF is left out.
      calibration.tracks.emplace_back(point).position = toEcef->Transform(point.position);
    }
  }
}

/// Moves the calibration, and gives `enuFromBlock` for the tracks that are not in it yet.
bool moveIntoEnuFrame(core::Calibration& calibration, AeroTriangulation& block,
                      std::optional<core::Similarity>& enuFromBlock) {
  Eigen::Vector2d origin;
  if (!block.GetENUOrigin(origin)) {
    // A missing origin matters only when there are views to place. Without views this succeeds and
    // leaves `enuFromBlock` empty.
    return calibration.views.empty() || fail("geographic block has no origin:", block.GetName());
  }
  const core::Pose enuFromEcef = core::WGS84Ellipsoid().ECEFFromENUFrame(
      core::toRadians(origin[0]), core::toRadians(origin[1]));
  enuFromBlock = core::Similarity{enuFromEcef.rotation, enuFromEcef.origin};
  calibration.Transform(*enuFromBlock);
  return true;
}

/// The tie points measured by hand, the block's tracks, then the control points. The block's
/// tracks are converted as they come, and never copied whole.
bool makeTracks(const core::Calibration& calibration, AeroTriangulation& block,
                const core::Similarity* frame, TilingData& data) {
  // Tracks are matched against these views, so the camera views must be complete before this is
  // called.
  const core::ViewPositions views(data.cameraViews);
  std::vector<core::TrackPoint>& tracks = data.tracks;
  const auto append = [&](const std::vector<core::CalibrationPoint>& points) {
    // No frame is passed, because points held by the calibration were moved together with it.
    core::appendVisibleTracks(points.data(), points.size(), views, nullptr, tracks);
  };
  append(calibration.controlTracks);
  const bool read = block.ForEachTrackBatch(
      [&](std::size_t count) { tracks.reserve(tracks.size() + count + calibration.tracks.size()); },
      [&](const core::CalibrationPoint* first, std::size_t count) {
        core::appendVisibleTracks(first, count, views, frame, tracks);
      });
  if (!read) return false;
  append(calibration.tracks);
  return true;
}

bool createCameraViewsAndTracks(AeroTriangulation& block, TilingData& data) {
  logStep("CreateCameraViewsAndTracks");
  const RefPtr<core::Calibration> calibration = core::Calibration::Create();
  // The block's tracks stay out of the calibration here. They are read in batches by makeTracks.
  if (!block.ConvertToCalibration(calibration.get(), FocalLengthRule::Required,
                                  TrackSelection::Unread)) {
    return false;
  }
  logStep("Finish AT2Calib");
  addControlPointsToTracks(*calibration);
  std::optional<core::Similarity> frame;
  if (block.IsGeographic() && !moveIntoEnuFrame(*calibration, block, frame)) return false;

  // Made after the move, so that the views share the frame of the tracks.
  data.cameraViews = core::makeCameraViews(*calibration);
  logStep("begin track convert");
  // The frame is empty for a block that is not geographic, and its tracks then get a null frame.
  if (!makeTracks(*calibration, block, frame ? &*frame : nullptr, data)) return false;
  logStep("end track convert");
  return true;
}

// Serves pairs and triplets alike, since std::apply unpacks either into its ids. One missing view
// is enough to drop an entry.
template <class Entry>
void eraseEntriesOfMissingViews(std::set<Entry>& entries, const core::CameraViews& views) {
  const auto allPresent = [&](auto... ids) { return (views.Contains(ids) && ...); };
  for (auto entry = entries.begin(); entry != entries.end();) {
    // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
    entry = std::apply(allPresent, *entry) ? std::next(entry) : entries.erase(entry);
  }
}

void CleanData(TilingData& data) {
  eraseEntriesOfMissingViews(data.graphCameras.viewPairs, data.cameraViews);
  eraseEntriesOfMissingViews(data.graphCameras.extraViewPairs, data.cameraViews);
  eraseEntriesOfMissingViews(data.graphCameras.viewTriplets, data.cameraViews);
}

// Stops at the first file that cannot be written and leaves those after it untouched.
bool saveData(const TilingData& data, const TilingDataFiles& files) {
  // Positions in full precision: a 32-bit float steps by half a metre at survey coordinates.
  return core::writeCameraViews(data.cameraViews, files.cameraViewsPath) &&
         core::writeTracks(data.tracks, files.tracksPath, core::TracksFileForm::Enciphered) &&
         core::writeGraphCameras(data.graphCameras, files.pairsPath);
}

// A single observation of an unknown view makes the result false. No tracks at all pass.
bool tracksNameOnlyKnownViews(const TilingData& data) {
  const core::ViewPositions views(data.cameraViews);
  return std::all_of(data.tracks.begin(), data.tracks.end(), [&](const core::TrackPoint& track) {
    return std::all_of(track.observations.begin(), track.observations.end(),
                       [&](std::int32_t id) { return views.FindView(id); });
  });
}

}  // namespace

bool TilingDataFiles::AreNewerThan(const Path& document) const {
  // If the time of the document cannot be read, the files do not count as newer. Equal times do
  // not count either.
  const auto documentTime = lastWriteTime(document);
  const auto files = All();
  return documentTime && std::all_of(files.begin(), files.end(), [&](const Path& file) {
           return lastWriteTime(file) > documentTime;
         });
}

std::optional<TilingData> CreateData(AeroTriangulation& block, const TilingDataFiles& files) {
  logStep("tiling begin create data");
  TilingData data;
  if (!createCameraViewsAndTracks(block, data)) return std::nullopt;
  logStep("tiling CreatePairs");
  // Needs the finished tracks as well as the views.
  data.graphCameras = createPairs(data.cameraViews, data.tracks);
  logStep("tiling Clean data");
  // Comes before saving, so that the files hold the cleaned graph.
  CleanData(data);
  logStep("tiling Save data");
  // Data that could not be saved are not returned, even though they are complete in memory.
  if (!saveData(data, files)) return std::nullopt;
  logStep("tiling end create data");
  return data;
}

std::optional<TilingData> LoadData(const TilingDataFiles& files) {
  logStep("tiling begin load data");
  TilingData data;
  core::TracksPlyOptions tracksLayout;
  // The views are read first, because the last check compares the tracks with them. The reader of
  // the tracks also fills in the layout that is examined below.
  if (!core::readCameraViews(data.cameraViews, files.cameraViewsPath) ||
      !core::readTracks(data.tracks, files.tracksPath, core::TracksFileForm::Enciphered, {},
                        &tracksLayout) ||
      !core::readGraphCameras(data.graphCameras, files.pairsPath) ||
      !tracksNameOnlyKnownViews(data)) {
    return std::nullopt;
  }
  // Positions rounded to 32-bit floats move tie points across tile borders, and a division must
  // be the same whether its data are new or read back.
  if (tracksLayout.singlePrecision) {
    logStep("tiling data with rounded tie points are made again");
    return std::nullopt;
  }
  // Graph entries of missing views are only dropped, whereas a track that names a missing view has
  // already refused the whole data.
  CleanData(data);
  logStep("tiling end load data");
  return data;
}

}  // namespace quiltmere::master
