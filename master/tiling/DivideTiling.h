#pragma once

#include <optional>
#include <vector>

#include <quiltmereSDK/BoundingBox.h>
#include <quiltmereSDK/Polygon2D.h>

#include "master/reconstruction/ReconstructionRestriction.h"
#include "master/reconstruction/TileList.h"
#include "master/tiling/TileGrid.h"
#include "master/tiling/TilingData.h"

namespace quiltmere::core {
class PointCloudHelper;
class SRSTransformation;
}  // namespace quiltmere::core

namespace quiltmere::master {

class AeroTriangulation;
class Reconstruction;
class WeightedPoints;

/// Whether a grid keeps the tiles that hold neither a tie point nor a scanned point.
enum class EmptyTiles { Keep, Discard };

/// Cuts a reconstruction's region into tiles, and holds what that and the tiles' files need of its
/// block. Regions and tiles are in the output frame, that is the reconstruction's reference system.
///
/// It belongs to one thread, and must not be used once the reconstruction or its block is gone.
class DivideTiling : public Referenced {
 public:
  /// Loads the tiling data from the reconstruction's folder, or makes and stores them there when
  /// they are missing, damaged or no newer than the block's document. Then gives the reconstruction
  /// a region and a tile size where it has none, without marking it. Null on failure.
  static DivideTiling* Create(Reconstruction* reconstruction);
  ~DivideTiling() override;

  // In the block's frame, which for a geographic block is its ENU frame.
  const core::CameraViews& GetCameraViews() const { return data_.cameraViews; }
  const std::vector<core::TrackPoint>& GetTracks() const { return data_.tracks; }
  const core::GraphCameras& GetGraphCameras() const { return data_.graphCameras; }

  /// The point, from the block's frame into the output frame; unchanged where the two are one.
  /// Not finite where it cannot be converted.
  Eigen::Vector3d ToOutputFrame(const Eigen::Vector3d& point) const;
  /// The position of each track in the output frame; not finite where it cannot be converted.
  /// Worked out on first need.
  const std::vector<Eigen::Vector3d>& GetTracksInOutputFrame();

  /// The box around the block's points, with a margin; empty when it has none.
  const BoundingBox3D& GetSmartBox() const { return smartBox_; }
  /// The outline of the photos, which is empty unless it is known.
  const quiltmereSDK::Polygon2D& GetFitPhotosPolygon() const { return fitPhotosPolygon_; }
  /// The part of the smart box that the outline reaches, or else all of it.
  BoundingBox3D GetFitRegion() const;

  /// The region to divide. There is none until it is set.
  void SetRegion(const BoundingBox3D& region) { roi_ = region; }
  void SetRestrictions(const RestrictionList& restrictions) { restrictions_ = restrictions; }

  /// Appends the tiles that the reconstruction's tiling record asks for, in the order of their
  /// cells, and writes the tile size and origin that it used into the record. False when that
  /// leaves the list empty.
  bool Divide(TileList& tiles, EmptyTiles emptyTiles);

  /// What the largest of the tiles asks of an engine, in gigabytes; 0 without tiles. Counts their
  /// scanned points anew, since documents do not hold them.
  double EstimateTileMemory(TileList& tiles);
  /// A tile size at which no tile asks for more gigabytes, or else the smallest that the region
  /// allows. 0 without a region.
  double FindTileSizeForMemory(double maximumMemory);

 private:
  explicit DivideTiling(Reconstruction& reconstruction);

  AeroTriangulation& Block() const;
  bool Initialise();
  bool LoadPointClouds();
  void FindResolution();
  BoundingBox3D ComputeROI();
  double GetMeanSuitableTileSize() const;

  bool DivideAsNone(TileList& tiles);
  bool DivideAsGrid(TileList& tiles, EmptyTiles emptyTiles);
  GridShape GetGridShape() const;
  /// The grid that the tiling record gives with this step.
  TileGrid MakeGrid(double step) const;
  /// The cells that the restrictions allow, with their scanned points counted.
  std::vector<TileCell> ListAllowedCells(const TileGrid& grid) const;
  std::uint64_t CountScannedPoints(const BoundingBox3D& box) const;
  void AddTile(TileList& tiles, const std::wstring& name, const TileCell& cell) const;

  const std::vector<float>& GetTrackMemory();
  double EstimateUndividedMemory();
  bool ExceedsMemory(double step, const WeightedPoints& tracks, double budget) const;

  Reconstruction& reconstruction_;
  TilingData data_;
  BoundingBox3D roi_;
  BoundingBox3D smartBox_;
  /// The size of a pixel on the ground, along each axis of the output frame.
  Eigen::Vector3d resolution_ = Eigen::Vector3d::Ones();
  /// Null where the block's frame is the output frame.
  RefPtr<core::SRSTransformation> outputFromBlock_;
  /// Null without scanned points.
  RefPtr<core::PointCloudHelper> pointCloudHelper_;
  RestrictionList restrictions_;
  quiltmereSDK::Polygon2D fitPhotosPolygon_;

  std::optional<std::vector<Eigen::Vector3d>> tracksInOutput_;
  std::vector<float> trackMemory_;
  /// The pixel step that `trackMemory_` was worked out for.
  std::optional<int> trackMemoryStep_;
};

}  // namespace quiltmere::master
