#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/camera/CameraView.h"
#include "core/camera/GraphCameras.h"
#include "master/reconstruction/Frustum.h"

namespace quiltmere::master {

class PointHierarchy;

/// What an engine needs of the block to reconstruct one tile.
struct TileViews {
  /// Those that see a point of the tile, in the block's order.
  core::CameraViews views;
  /// The pairs and triplets whose views all see one and the same point of it.
  core::GraphCameras graph;
};

/// Chooses the views of tiles, for any number of threads. It refers to the views and the graph.
class TileViewSelector {
 public:
  TileViewSelector(const core::CameraViews& views, const core::GraphCameras& graph);

  /// The points are in the frame of the views.
  TileViews Select(std::vector<Eigen::Vector3d> points) const;

 private:
  /// Whether the views at these positions all see one of the points.
  bool SharePoint(const PointHierarchy& points, std::initializer_list<std::size_t> positions) const;
  template <class Entry>
  void SelectEntries(const std::set<Entry>& all, const PointHierarchy& points,
                     const core::CameraViews& tileViews, std::set<Entry>& selected) const;

  const core::CameraViews& views_;
  const core::GraphCameras& graph_;
  /// One for each view.
  std::vector<Frustum> frustums_;
};

}  // namespace quiltmere::master
