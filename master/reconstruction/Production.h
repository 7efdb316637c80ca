#pragma once

#include <cstdint>
#include <string>

#include <Eigen/Core>
#include <boost/optional.hpp>

#include "master/reconstruction/ProductionOption.h"
#include "master/reconstruction/TileList.h"

namespace quiltmere::master {

/// One output of a reconstruction: its format, folder and reference system, and the tiles to
/// produce. Made by `Reconstruction::CreateProduction`.
class Production : public KernelBaseRef {
 public:
  enum class DataType : std::int32_t {
    OSGB = 0,
    Cesium = 1,
    LAS = 2,
    FBX = 3,
    OBJ = 4,
    CesiumGlobal = 5,
    I3S = 6,
    S3M = 7,
    FastOrthoMosaic = 8,
    DAE = 9,
    DomDsm = 10,
    ThreeMX = 11,
  };

  Production(Reconstruction* owner, const std::wstring& name);

  KernelType GetKernelType() const override { return KernelType::Production; }
  /// Null once the reconstruction is gone.
  Reconstruction* GetReconstruction() const { return owner_.get(); }
  DataType GetDataType() const { return dataType; }

  /// The output folder: the stored path when `isDefaultProduction` is set, to either value, and
  /// else the reconstruction's result folder. Empty without a project folder, when the stored path
  /// does not lead to a folder inside the project, and when a name is not a valid folder name.
  Path GetProductionPath() const;
  /// Relative to the project's folder, with '/' between its components.
  void SetProductionPath(const std::wstring& path) { productionPath = path; }

  /// `srsOrigin`, which first becomes the centre of the reconstruction's region when it is unset
  /// and that point can be had in `productionSrs`. An ENU frame is its own origin and gets none.
  boost::optional<Eigen::Vector3d>& GetSRSOrigin();

  /// The tiles become clones of these, without their jobs.
  void CopyTiles(const TileList& source);
  void ResetTilesFromReconstruction();
  void ClearTiles() { tiles.Clear(); }

  std::wstring productionPath;
  DataType dataType = DataType::OSGB;
  /// In the reconstruction's reference system.
  BoundingBox3D roi;
  Time createdTime = utcNow();
  /// Kept for the other programs that read the document.
  Tree options;
  /// The definition of the outputs' reference system, and their origin in it.
  boost::optional<std::string> productionSrs;
  boost::optional<Eigen::Vector3d> srsOrigin;
  /// May be null.
  RefPtr<ProductionOption> option;
  TileList tiles;
  boost::optional<bool> isDefaultProduction;
  int textureQuality = 90;

 private:
  friend bool readTree(const Tree& node, Production& production);
  friend void writeTree(Tree& node, const Production& production);

  OwnerPtr<Reconstruction> owner_;
};

bool readTree(const Tree& node, Production& production);
void writeTree(Tree& node, const Production& production);

}  // namespace quiltmere::master
