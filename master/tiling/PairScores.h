#pragma once

#include <cstdint>
#include <vector>

#include "core/camera/CameraView.h"
#include "core/camera/TrackPoint.h"

namespace quiltmere::master {

/// How well the rays from two camera centres fix a point, from 0 to 1. It rises with the sine of
/// their angle up to a limit, stays 1 from there to 45 degrees, and is 0 again from 90 degrees on.
double pairAngleScore(const Eigen::Vector3d& point, const Eigen::Vector3d& centre1,
                      const Eigen::Vector3d& centre2, double cos2Limit);

/// The `cos2Limit` of an angle.
double squaredCosine(double degrees);

/// A symmetric table of scores between views, which are named by their position in their container.
/// Only scores above 0 are stored: a view overlaps few others, however large the block.
struct PairScores {
  struct Partner {
    int view;
    float score;
  };

  float Get(int view, int other) const;
  int GetViewCount() const { return static_cast<int>(partners.size()); }

  /// For each view, in ascending order of the other's position.
  std::vector<std::vector<Partner>> partners;
};

/// Which views observe each track and the reverse, all by position. Observations of unknown views
/// are left out.
class Sightings {
 public:
  Sightings(const core::CameraViews& views, const std::vector<const core::TrackPoint*>& tracks);

  std::size_t GetTrackCount() const { return positions_.size(); }
  const std::vector<std::uint32_t>& GetTracksOf(int view) const { return tracksOfView_[view]; }
  int GetViewCount() const { return static_cast<int>(centres_.size()); }

  double Score(std::size_t track, int view, int other, double cos2Limit) const {
    return pairAngleScore(positions_[track], centres_[view], centres_[other], cos2Limit);
  }
  /// Of the best pair among the track's views.
  double BestScore(std::size_t track, double cos2Limit) const;

  /// Calls `visit(view)` for each view of the track.
  template <class Visit>
  void ForEachView(std::size_t track, const Visit& visit) const {
    for (std::size_t i = starts_[track]; i < starts_[track + 1]; ++i) visit(observers_[i]);
  }

  /// Calls `visit(view, other, score)` for each two views of the track.
  template <class Visit>
  void ForEachPair(std::size_t track, double cos2Limit, const Visit& visit) const {
    for (std::size_t i = starts_[track]; i < starts_[track + 1]; ++i) {
      for (std::size_t j = i + 1; j < starts_[track + 1]; ++j) {
        visit(observers_[i], observers_[j], Score(track, observers_[i], observers_[j], cos2Limit));
      }
    }
  }

 private:
  /// Of the tracks, in their order, which keeps those of a view near each other in memory.
  std::vector<Eigen::Vector3d> positions_;
  std::vector<Eigen::Vector3d> centres_;
  /// The views of all tracks, and where those of each begin.
  std::vector<int> observers_;
  std::vector<std::size_t> starts_;
  std::vector<std::vector<std::uint32_t>> tracksOfView_;
};

/// Each track gives 1 to the best pair of its views, and to the others in proportion. The sums do
/// not depend on the number of threads.
PairScores ComputePairScores(const Sightings& sightings, double angleDegrees);

}  // namespace quiltmere::master
