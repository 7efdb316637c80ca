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

  /// The definition of the outputs' reference system: earth-centred for 3D Tiles, which know no
  /// other, and else the client's choice. Empty when there is none.
  std::string GetOutputSrs() const;
  /// The system that the client chose: `productionSrs`, or else the reconstruction's. It stays
  /// whatever the format, and a client's own origin is a point of it.
  std::string GetChosenSrs() const;
  /// `srsOrigin`, the point of the outputs' system that their coordinates are relative to, so
  /// that they stay small enough for single precision. When it is unset it first becomes the
  /// centre of the reconstruction's region in that system, where that point can be had; an origin
  /// made so is made afresh once the system changes. An ENU frame is its own origin and gets none.
  boost::optional<Eigen::Vector3d>& GetSRSOrigin();
  /// The client's own origin, which stays whatever the system.
  void SetSRSOrigin(const boost::optional<Eigen::Vector3d>& origin);
  /// `GetSRSOrigin` in the outputs' system, as the scene files declare it, to ten significant
  /// digits. The tasks and every file of the production use this one value, so that the vertices
  /// are relative to the very point that a reader adds to them. A client's own origin is converted
  /// from the chosen system; none when it cannot be.
  boost::optional<Eigen::Vector3d> GetDeclaredOrigin();
  /// False when the client's own origin cannot be converted into the outputs' system.
  bool CanDeclareOrigin();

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

  boost::optional<Eigen::Vector3d> CentreInOutput(const BoundingBox3D& region,
                                                  const std::string& output) const;

  OwnerPtr<Reconstruction> owner_;
  /// The system for which `GetSRSOrigin` made `srsOrigin`; unset for an origin that was given.
  /// The document keeps it, so that a process that reads the block later does the same.
  boost::optional<std::string> originComputedIn_;
};

bool readTree(const Tree& node, Production& production);
void writeTree(Tree& node, const Production& production);

}  // namespace quiltmere::master
