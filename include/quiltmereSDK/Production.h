#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/optional.hpp>
#include <quiltmereSDK/Handle.h>
#include <quiltmereSDK/JobStatus.h>
#include <quiltmereSDK/TileJobRunningInfo.h>

namespace quiltmere::master {
class Production;
}

namespace quiltmereSDK {

class ProductionOption;
class Reconstruction;
class Tile;

/// One output of a reconstruction. Set it up, give it to Reconstruction::AddProduction, submit it,
/// and then ask for its status until the engines are done.
class QUILTMERE_API Production : public HandleOf<quiltmere::master::Production, NamedHandle> {
 public:
  /// The output formats.
  enum class DataType : std::int32_t {
    OSGB = 0,             ///< OpenSceneGraph level-of-detail tiles; the default.
    Cesium = 1,           ///< 3D Tiles below "3dtiles.json", with a viewer page.
    LAS = 2,              ///< Point clouds.
    FBX = 3,              ///< FBX models.
    OBJ = 4,              ///< Wavefront OBJ models.
    CesiumGlobal = 5,     ///< 3D Tiles on one global grid, below "tileset.json".
    I3S = 6,              ///< A scene layer; for geographic blocks only.
    S3M = 7,              ///< S3M tiles below "3dtiles.scp".
    FastOrthoMosaic = 8,  ///< A quick orthophoto.
    DAE = 9,              ///< COLLADA models.
    DomDsm = 10,          ///< Orthophoto and surface model, from tiles that were produced before.
    ThreeMX = 11,         ///< 3MX tiles below "Production.3mx".
  };

  /// A new production over the reconstruction's current tiles. While the reconstruction has no
  /// production, the new one shares its tiles and takes a folder of its name; later ones have
  /// copies of the tiles and a folder of their own name. Null when the reconstruction has no
  /// region.
  static Production* Create(Reconstruction* reconstruction, const std::wstring& name);

  /// Writes the scene files of the format, puts a job for each selected tile into the project's
  /// queue, from the centre outwards, and saves the block. Tiles may be submitted again; the others
  /// keep their places in the scene. Rasters (`DataType::DomDsm`) are one job, carried by a tile
  /// "Raster" that replaces the production's own.
  ///
  /// False, with an ERROR line, on failure. Jobs that the queue took before it stay submitted.
  bool SubmitProductionJob();
  /// Replaces `infos` by an entry for each tile that was submitted, and combines them: running
  /// while any tile is, else failed when any has, and completed when all are completed or
  /// cancelled. `percent` goes from 0 to 100. Saving the block stores which tiles were found
  /// completed.
  ///
  /// `JobStatus::Unknown`, with an ERROR line, when a job's feedback cannot be read.
  JobStatus GetProductionJobStatus(double& percent, std::vector<TileJobRunningInfo>& infos);

  /// The folder of the outputs; empty when its names are not valid folder names.
  std::wstring GetProductionPath();
  /// Appends a handle for each tile. Always true.
  bool GetTiles(std::vector<SmartPtr<Tile>>& tiles);
  /// Makes these the production's tiles; they are shared, not copied. Null entries are left out.
  void SetTiles(std::vector<SmartPtr<Tile>>& tiles);

  /// The output format.
  DataType GetDataType();
  /// Chooses the output format.
  void SetDataType(DataType type);
  /// Makes `option` the production's own; it is shared, not copied. Null is ignored.
  void SetProductionOption(ProductionOption* option);
  /// The greatest edge of a texture or of a raster's part, in pixels; a setting of the option.
  int GetMaxImageSize() const;
  /// Sets that edge. A production without an option first gets that of its format.
  void SetMaxImageSize(int size);
  /// The JPEG quality of textures; 90 by default.
  int GetTextureQuality() const;
  /// Sets that quality.
  void SetTextureQuality(int quality);

  /// The definition of the outputs' reference system. Without one, it is the reconstruction's.
  boost::optional<std::string> GetProductionSrs();
  /// Sets that definition. 3D Tiles are always submitted in "EPSG:4978".
  void SetProductionSrs(const std::string& definition);
  /// The point of that system that the outputs' coordinates are relative to, which every file
  /// that names an origin declares. When none is set it becomes the centre of the region in that
  /// system, unless the system is an east-north-up frame, whose own origin lies at the survey; one
  /// that was found so is found afresh when the system changes.
  const boost::optional<Eigen::Vector3d>& GetSRSOrigin() const;
  /// Sets or clears that point.
  void SetSRSOrigin(const boost::optional<Eigen::Vector3d>& origin);

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~Production() override = default;

 private:
  bool OpenQueue();

  InternalPtr queue_;
};

}  // namespace quiltmereSDK
