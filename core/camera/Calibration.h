#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <boost/optional/optional.hpp>

#include "General/Common/Referenced.h"
#include "core/camera/CalibrationPoint.h"
#include "core/camera/GraphCameras.h"
#include "core/camera/IdIndexedVector.h"
#include "core/camera/Similarity.h"
#include "core/camera/View.h"
#include "foundation/IntegerIndex.h"
#include "foundation/platform/Path.h"

namespace quiltmere {
class BinaryReader;
class BinaryWriter;
}  // namespace quiltmere

namespace quiltmere::core {

class SpatialReferenceManager;

/// Everything that the aerotriangulation of one block hands to the engine and gets back from it.
/// Poses and tracks share one frame, which is ECEF in a georeferenced block.
class Calibration : public Referenced {
 public:
  /// The bits that `Clear` takes.
  enum Content : int {
    kViews = 0x01,
    kIntrinsicGroups = 0x02,
    kViewPairs = 0x04,
    kTracks = 0x08,
    kControlPoints = 0x10,
    kControlTracks = 0x20,
    kEverything = 0x3f,
  };

  /// A new, empty calibration with a count of 0.
  static Calibration* Create();

  void Clear(int parts);

  /// The camera model of the view; null when its group is missing or has none.
  IntrinsicBase* FindIntrinsic(const View& view) const;

  /// Removes the groups that no view uses, and the pairs and measurements of missing views. Where
  /// a list of points lost a measurement, its tracks left with fewer than two and its control
  /// points left with none go too. `changed` tells whether anything but a group was removed.
  void CleanUp(bool* changed = nullptr);

  /// Moves the poses, depths, tracks and control tracks. Control points stay as surveyed.
  void Transform(const Similarity& similarity);

  /// Where the measurements put the point, in the frame of the poses; `refine` goes on to minimise
  /// the reprojection error. None unless the rays of at least two views with a pose and a camera
  /// model fix a point.
  boost::optional<Eigen::Vector3d> TriangulateControlPoint(const CalibrationControlPoint& point,
                                                           bool refine) const;

  /// Gives each view whose far depth is 0 the depths of the tracks in its photo, with a margin.
  /// They stay 0 for a view without a pose, a camera model or a visible track of its own.
  void ComputeViewDepthRanges();
  /// The same with these tracks in place of the calibration's own, which are not read.
  void ComputeViewDepthRanges(const std::vector<const CalibrationPoint*>& tracks);

  /// The place of each view in `views`, by its id, for lookups that are many.
  IntegerIndex IndexViews() const;

  /// The tracks that would stay if these were the calibration's and `CleanUp` ran, without
  /// copying them. Their measurements of missing views are not taken away.
  std::vector<const CalibrationPoint*> TracksLeftByCleanUp(
      std::vector<const CalibrationPoint*> candidates) const;

  /// Replaces the contents by those of a calibration file, and registers the file's spatial
  /// references. With `partial`, only groups, views and pairs are read. A file that is missing,
  /// foreign, cut short or damaged gives false and an empty calibration.
  bool Load(const std::wstring& path, bool partial = false);

  /// Writes a calibration file, with every registered spatial reference in it. On failure the file
  /// at `path` is as it was.
  bool Save(const std::wstring& path) const;
  /// Writes the file at `file` itself, for a caller that puts it in place on its own.
  bool WriteFile(const Path& file) const;

  /// The same on the plain content of such a file.
  bool Read(BinaryReader& reader, bool partial = false);
  void Write(BinaryWriter& writer) const;

  /// Checks the file type and takes the version.
  bool ReadHeader(BinaryReader& reader);

  /// Whether the block is georeferenced.
  bool geographic = true;
  /// The version of the file last read, which is also the one written.
  std::int32_t version = 2;
  IdIndexedVector<View> views;
  IdIndexedVector<IntrinsicGroup> intrinsicGroups;
  /// The views that share matches.
  std::set<ViewPair> viewPairs;
  /// The tie points.
  std::vector<CalibrationPoint> tracks;
  /// Control points that serve as tie points.
  std::vector<CalibrationPoint> controlTracks;
  std::vector<CalibrationControlPoint> controlPoints;
  /// The registry of the process.
  SpatialReferenceManager* srsManager;

 private:
  Calibration();
};

/// Reads the tracks of a calibration file a batch at a time, for a caller that needs them once and
/// would rather not hold them all: `begin` learns their number, then `take` gets each batch in
/// order, and may move its tracks away. False, perhaps after some batches, when the file is
/// missing, foreign, cut short or damaged.
bool readCalibrationTracks(const Path& file, std::size_t batchSize,
                           const std::function<void(std::size_t)>& begin,
                           const std::function<void(std::vector<CalibrationPoint>&)>& take);

}  // namespace quiltmere::core
