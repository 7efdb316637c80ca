#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/filesystem/path.hpp>
#include <quiltmereSDK/BoundingBox.h>
#include <quiltmereSDK/Handle.h>

namespace quiltmere::master {
class Reconstruction;
}

namespace quiltmereSDK {

class AeroTriangulation;
class Production;
class ReconstructionRestriction;
class Tile;

/// What is to be reconstructed of an adjusted block, in which reference system and in which tiles,
/// with the productions that turn it into outputs. It is stored when its block is saved.
///
/// Regions, origins and sizes are in the reconstruction's reference system. After a change of any
/// of them, the next call that needs the tiles divides the region anew.
class QUILTMERE_API Reconstruction
    : public HandleOf<quiltmere::master::Reconstruction, NamedHandle> {
 public:
  /// How the region is cut.
  enum class TilingMode : std::int32_t {
    NoTiling = 0,    ///< One tile.
    PlanarGrid = 1,  ///< Squares on the ground.
    CubicGrid = 2,   ///< Cubes.
  };

  /// Where the grid begins.
  enum class OriginMode : std::int32_t {
    Automatic = 0,  ///< Each division chooses the origin.
    Custom = 1,     ///< At the point given to SetOrigin.
  };

  /// How finely the engines reconstruct the geometry.
  enum class GeometryPrecisionMode : std::int32_t {
    Medium = 0,  ///< The coarsest.
    High = 1,    ///< Between medium and extra.
    Extra = 2,   ///< The default.
    Ultra = 3,   ///< The finest.
  };

  /// A new reconstruction of the block, for AeroTriangulation::AddReconstruction. That of a
  /// geographic block starts in the UTM zone of its photos. Null when the block cannot be loaded,
  /// or its photos give it no place, and, with an ERROR line, for a name that cannot be a folder's:
  /// one that is not a single path component, has blanks at its ends, or is "Cache" or "IP" in
  /// any case.
  static Reconstruction* Create(const std::wstring& name, AeroTriangulation* block);

  /// Brings the tiles up to date and writes their files. False when that fails.
  bool Save();
  /// Marks the reconstruction and its block as changed, so that the next save writes them.
  void SetChanged();

  /// The definition of the reference system; empty when there is none.
  const std::string& GetSpatialReference() const;
  /// A new system drops the region and the tile size. False, changing nothing, for a definition
  /// that cannot be used.
  bool SetSpatialReference(const std::string& definition);
  /// The region: by default the box around the block's points. Not valid when there are none.
  BoundingBox3D GetBoundingBox() const;
  /// Sets the region. A box that is not valid gives an ERROR line and changes nothing.
  void SetBoundingBox(const BoundingBox3D& box);
  /// Copies of the restrictions. Where there are any, a grid keeps only the tiles that touch one.
  std::vector<SmartPtr<ReconstructionRestriction>> GetReconstructionRestrictions();
  /// Replaces the restrictions by copies of these, leaving out null entries. An empty list changes
  /// nothing; nor does one with a name twice, which gives an ERROR line.
  void SetReconstructionRestrictions(
      const std::vector<SmartPtr<ReconstructionRestriction>>& restrictions);

  /// How the region is cut; not at all by default.
  TilingMode GetTilingMode() const;
  /// Chooses how the region is cut.
  void SetTilingMode(TilingMode mode);
  /// The edge of a tile.
  double GetTileSize() const;
  /// Sets the edge of a tile. The division chooses one for 0, and raises one that is too small.
  void SetTileSize(double size);
  /// Whether the grid's origin is chosen or given.
  OriginMode GetOriginMode() const;
  /// Switches between a chosen and a given origin.
  void SetOriginMode(OriginMode mode);
  /// The corner of the grid's first cell.
  const Eigen::Vector3d& GetOrigin() const;
  /// Sets that corner, which lasts only with `OriginMode::Custom`.
  void SetOrigin(const Eigen::Vector3d& origin);

  /// Appends a handle for each tile. Always true.
  bool GetTiles(std::vector<SmartPtr<Tile>>& tiles);
  /// How many tiles there are.
  std::uint64_t GetNumberTiles();
  /// A tile size that suits the block's ground resolution.
  double GetSuitableTileSize();
  /// What the largest tile asks of an engine, in gigabytes; 0 when that cannot be told.
  double EstimateMaximumMemoryUsageForTiles();
  /// A tile size that keeps every tile within that many gigabytes; 0 when there is no region.
  double GetTileSizeByMaximumMemory(double maximumMemory);

  /// How finely the geometry is reconstructed.
  GeometryPrecisionMode GetGeometryPrecisionMode() const;
  /// Chooses how finely the geometry is reconstructed.
  void SetGeometryPrecisionMode(GeometryPrecisionMode mode);
  /// The level of the photos' pyramids from which the geometry is made; 0, the default, is full
  /// size.
  int GetGeometryDownsamping() const;
  /// Sets that level. A negative one is ignored.
  void SetGeometryDownsamping(int level);
  /// The level of the photos' pyramids from which the textures are made.
  int GetTextureDownsamping() const;
  /// Sets that level. A negative one is ignored.
  void SetTextureDownsamping(int level);

  /// Adds a production that Production::Create made for this reconstruction. False for null, for
  /// a name that is taken, in whatever case, and, with an ERROR line, for a production whose folder
  /// would be another's or whose name cannot be a folder's. Production::Create gives each
  /// production a folder that no other holds.
  bool AddProduction(Production* production);
  /// How many productions were added.
  std::uint64_t GetNumProduction() const;
  /// The production at that place in the list, or null.
  Production* GetProduction(std::uint64_t index);

  /// The folder of the working files, with a sub-folder for each tile.
  boost::filesystem::path GetReconstructionPath() const;
  /// The folder of the productions' folders.
  boost::filesystem::path GetReconstructionResultPath() const;
  /// The folder in which engines keep what they can use again.
  std::wstring GetCachePath();
  /// Sets that folder, in place of the one in the project.
  void SetCachePath(const std::wstring& folder);
  /// The folder in which engines keep the photos they have prepared.
  std::wstring GetImageCachePath();
  /// Sets that folder, in place of the one in the project.
  void SetImageCachePath(const std::wstring& folder);

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~Reconstruction() override = default;
};

}  // namespace quiltmereSDK
