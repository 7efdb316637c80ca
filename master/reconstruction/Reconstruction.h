#pragma once

#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "core/camera/IdIndexedVector.h"
#include "master/reconstruction/Production.h"
#include "master/reconstruction/ReconstructionConstraint.h"
#include "master/reconstruction/ReconstructionOptions.h"
#include "master/reconstruction/ReconstructionRestriction.h"
#include "master/reconstruction/RetouchRegion.h"
#include "master/reconstruction/TileList.h"
#include "master/reconstruction/Tiling.h"
#include "master/reconstruction/TilingCache.h"

namespace quiltmere::core {
struct CameraView;
struct GraphCameras;
class SpatialReference;
class SRSTransformation;
struct TrackPoint;
}  // namespace quiltmere::core

namespace quiltmere::master {

class AeroTriangulation;
class DivideTiling;
class ProjectFolders;

/// Whether a tile's folder also gets "photos.txt", a plain list of its photos.
enum class PhotoList { Omit, Write };
/// Whether a new production takes over the reconstruction's region.
enum class ProductionRegion { Empty, UseBoundingBox };

/// What is to be reconstructed of an AT block, in which reference system and in which tiles, with
/// the productions that turn it into outputs. It is stored in the block's document.
///
/// Work is done on demand. A change of region, tiling, restrictions or reference system only marks
/// the tiles stale; `GetTiles` divides them again, and `UpdateTileData` also writes their files.
class Reconstruction : public KernelBaseRef, public Owner {
 public:
  /// Its element in the block's document.
  static constexpr char kElementName[] = "Reconstruction";

  /// A reconstruction to read a document into.
  Reconstruction(const std::wstring& name, AeroTriangulation* block);
  /// A new reconstruction, not yet listed in the block. That of a geographic block is in the UTM
  /// zone of its photos, or else in the system of its first point cloud. Null without a block, for
  /// a name that is no valid reconstruction name (with an ERROR line), and when geographic photos
  /// give no origin.
  static Reconstruction* Create(const std::wstring& name, AeroTriangulation* block);
  ~Reconstruction() override;

  KernelType GetKernelType() const override { return KernelType::Reconstruction; }
  /// Stamps the time, here and in the block.
  void MarkModified() override;
  /// Nothing moves: the reconstruction keeps its folders, and its productions theirs. A name that
  /// is no valid reconstruction name, or is another's in the block, gives an ERROR line and changes
  /// nothing.
  void SetName(const std::wstring& name) override;
  /// Whether the names lead to one folder on a file system that ignores case.
  bool IsNamedLike(const std::wstring& name) const;
  /// The name of the reconstruction's folders: its name when it was listed in the block, whatever
  /// it is called since. Stored in the block's document where it is not the name.
  const std::wstring& GetFolderName() const { return folder_; }

  /// Null once the block is gone, or has let go of the reconstruction.
  AeroTriangulation* GetAeroTriangulation() const { return aeroTriangulation_.get(); }
  Time GetCreatedTime() const { return createdTime_; }
  Time GetLastModifiedTime() const { return lastModifiedTime_; }

  // The reference system of regions, tiles and outputs.

  bool IsGeographic() const;
  /// The definition; empty when there is no system.
  const std::string& GetSpatialReference() const;
  /// May be null.
  core::SpatialReference* GetOutputSystem() const { return spatialReference_.get(); }
  /// A new system drops the region and the tile size. One that cannot be used gives false and
  /// changes nothing.
  bool SetSpatialReference(const std::string& definition);
  /// From the block's ENU frame, that of its views and tracks, into the reference system, and back.
  /// Both are made on first need. They are null without a system, a geographic block and an origin.
  core::SRSTransformation* GetOutputTransformation();
  core::SRSTransformation* GetInverseOutputTransformation();
  /// Units of the reference system for each unit of the block, along the ground.
  double GetUnitScale();

  // Settings.

  /// The region; one that is not fixed yet becomes that of the block's points. False when the
  /// tiling cannot be made. The box is empty when the block has no points.
  bool GetBoundingBox(BoundingBox3D& box);
  /// A box that is not valid gives an ERROR line and changes nothing.
  void SetBoundingBox(const BoundingBox3D& box);
  /// The region as it is stored: not valid until it is fixed. Writing it marks nothing.
  BoundingBox3D& GetROI() { return roi_; }
  /// The box around the block's points, as last worked out.
  const BoundingBox3D& GetSmartBox() const { return smartBox_; }

  /// Writing the record marks nothing; that is for the division to settle size and origin.
  Tiling& GetTiling() { return tiling_; }
  const Tiling& GetTiling() const { return tiling_; }
  void SetTiling(const Tiling& tiling);

  const RestrictionList& GetRestrictions() const { return restrictions_; }
  /// Null entries are left out.
  void SetRestrictions(RestrictionList restrictions);
  ConstraintList& GetConstraints() { return constraints_; }
  const RetouchRegionList& GetRetouchRegions() const { return retouchRegions_; }

  /// Never null.
  ReconstructionOptions* GetReconstructionOptions() const { return options_.get(); }
  /// Keeps a copy. Null is ignored.
  void SetOptions(const ReconstructionOptions* options);

  int GetGeometryDownsamping() const { return geometryDownsampling_; }
  void SetGeometryDownsamping(int level) { geometryDownsampling_ = level; }
  int GetTextureDownsamping() const { return textureDownsampling_; }
  void SetTextureDownsamping(int level) { textureDownsampling_ = level; }
  /// Tells other programs that their report on the reconstruction is out of date.
  void MarkReportDirty() { reportDirty_ = true; }

  /// The block's ground resolution; all 0 when it is not known.
  void GetResolution(double& minimum, double& median, double& maximum) const;
  /// The range of tile sizes that suit that resolution.
  void GetSuitableTileSize(double& lower, double& upper);

  // Productions.

  /// A production that is not yet listed. Null when it should take a region and there is none.
  Production* CreateProduction(const std::wstring& name, ProductionRegion region);
  /// False for null, for a name that is taken, in whatever case, and, with an ERROR line, for a
  /// folder that is another production's or a name that should name a folder and cannot.
  bool AddProduction(Production* production);
  const std::vector<RefPtr<Production>>& GetProductions() const { return productions_; }
  /// A production folder in the reconstruction's result folder, relative to the project's folder:
  /// that of `name` unless a listed production has it or files lie there. Empty when none can be
  /// had.
  std::wstring FindFreeProductionPath(const std::wstring& name) const;

  // Folders. Those that follow from names are empty without a project folder, and when the block's
  // name or this one is not a valid folder name.

  /// The working files, with a folder for each tile.
  Path GetReconstructionPath() const;
  Path GetReconstructionResultPath() const;
  /// Holds a folder for the jobs of each tile.
  Path GetJobDir() const;
  /// The engines' caches. By default the first serves the whole block, and the second the project.
  Path GetCachePath() const;
  void SetCachePath(const Path& folder) { cachePath_ = folder; }
  Path GetImageCachePath() const;
  void SetImageCachePath(const Path& folder) { imageCachePath_ = folder; }

  // Tiles.

  /// Divides stale tiles first. After a failure they are still stale, and there may be none.
  TileList& GetTiles();
  /// The tiles as they were last divided, without dividing them again.
  const TileList& GetDividedTiles() const { return tiles_; }
  /// Divides stale tiles, then writes their layout and the constraints unless that is done. False
  /// when a file cannot be written. A block that gives no tiles is no failure: it may be waiting
  /// for its adjustment.
  bool UpdateTileData();
  /// As above, but the files of these tiles are written in any case, with their lists of photos.
  bool UpdateTileDataFor(const TileList& tiles);
  /// Writes into a folder for each tile, below `folder`, the views that see a point of the tile
  /// ("camera.bin") and those of their pairs and triplets that share one ("matchpairs.bin"). The
  /// points are the tracks and samples of the constraints. Views and tracks are in the block's
  /// frame.
  bool SaveTilesLayout(const TileList& tiles, const core::IdIndexedVector<core::CameraView>& views,
                       const core::GraphCameras& graph, const std::vector<core::TrackPoint>& tracks,
                       const Path& folder, PhotoList photoList);
  /// As above, from the reconstruction's own tiling data and into its own folder.
  bool SaveTilesLayout(const TileList& tiles, PhotoList photoList = PhotoList::Omit);
  /// Writes "RC.bin" when there are constraint polygons.
  bool SaveConstraints() const;

  /// The block's views, tracks and pairs: made on first need, and again when the block has changed.
  /// Null when they cannot be had.
  RefPtr<DivideTiling> GetDivideTiling();
  /// What the largest of the tiles asks of an engine, in gigabytes; 0 when that cannot be told.
  double EstimateMaximumMemoryUsageForTiles(TileList& tiles);
  /// A tile size that keeps every tile within this memory; 0 when there is no region.
  double GetTileSizeByMaximumMemory(double maximumMemory);
  /// The outline of the photos, or null.
  const quiltmereSDK::Polygon2D* GetFitPhotosPolygon();

 private:
  friend class AeroTriangulation;
  friend bool readTree(const Tree& node, Reconstruction& reconstruction);
  friend void writeTree(Tree& node, const Reconstruction& reconstruction);

  template <class Fields, class Self>
  static void ListSettings(Fields& fields, Self& reconstruction);
  template <class Fields, class Self>
  static void ListEngineSettings(Fields& fields, Self& reconstruction);

  bool ChooseSpatialReference();
  bool ApplySpatialReference(const std::string& definition);
  /// Replaces the transformations by those for this system; false, changing nothing, without any.
  bool ConnectFrames(core::SpatialReference* system);
  void MarkTilesStale();
  /// The folders have changed, and the tiles' files are not at the new place.
  void MarkMoved() { tileDataDirty_ = true; }
  /// Before it is listed, the folders chosen when it was made have gone to another: it takes
  /// these instead, and so do the outputs that its productions were to leave in its result folder.
  void TakeFolder(const std::wstring& folder);
  /// Where the outputs of productions lie, relative to the project's folder, with a '/' at the end.
  std::wstring GetProductionsFolder(const std::wstring& folder) const;
  ProjectFolders GetFolders() const;
  std::wstring GetBlockFolderName() const;

  RefPtr<DivideTiling> CreateDivideTiling(std::uint64_t surveyStamp);
  bool DivideTiles();

  OwnerPtr<AeroTriangulation> aeroTriangulation_;
  std::wstring folder_;
  Time createdTime_;
  Time lastModifiedTime_;

  RefPtr<core::SpatialReference> spatialReference_;
  RefPtr<core::SRSTransformation> outputTransformation_;
  RefPtr<core::SRSTransformation> inverseOutputTransformation_;

  BoundingBox3D roi_;
  BoundingBox3D smartBox_;
  Tiling tiling_;
  RestrictionList restrictions_;
  ConstraintList constraints_;
  RetouchRegionList retouchRegions_;
  RefPtr<ReconstructionOptions> options_;
  std::vector<RefPtr<Production>> productions_;
  boost::optional<Path> cachePath_;
  boost::optional<Path> imageCachePath_;
  int geometryDownsampling_ = 0;
  int textureDownsampling_ = 0;

  RefPtr<DivideTiling> divideTiling_;
  /// The block's `GetSurveyStamp` that `divideTiling_` was made from.
  std::uint64_t divideTilingStamp_ = 0;
  TilingCache tilingCache_;
  TileList tiles_;
  /// The tiles no longer match the settings.
  bool tilingDirty_ = false;
  /// The tiles' files no longer match the tiles.
  bool tileDataDirty_ = false;

  // Kept for the other programs that read the document.
  double tileMemSize_ = 0;
  quiltmereSDK::Polygon2D fitPhotosPolygon_;
  bool reportDirty_ = true;
};

/// The content of a "Reconstruction" element. Reading appends to the lists.
bool readTree(const Tree& node, Reconstruction& reconstruction);
void writeTree(Tree& node, const Reconstruction& reconstruction);

}  // namespace quiltmere::master
