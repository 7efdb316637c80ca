#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/geodesy/SRSTransformation.h"
#include "foundation/image/RgbImage.h"
#include "foundation/storage/SemaphoreFile.h"
#include "mvs/MVSMesh.h"
#include "mvs/lodmesh/LodMeshWriterSettings.h"
#include "mvs/lodmesh/LodTree.h"
#include "mvs/lodmesh/TileLayoutInfo.h"

namespace quiltmere::mvs {

/// A node's images, by the texture indices of its mesh.
using Textures = std::vector<RgbImage>;

/// Writes one tile's level-of-detail tree in one format, on one thread.
///
/// The producer sets the output folder and the tile name, then calls `BeginTree`; `BeginNode`,
/// `WriteNode` and `EndNode` for each node, children before their parent; and `EndTree`. A call
/// that fails has logged why; files written before it stay. No argument may be null.
class LodMeshWriter : public Referenced {
 public:
  /// Of node files, without the dot.
  virtual std::wstring Extension() const = 0;

  /// The two operations on a whole production, for formats that arrange its tiles in one tree. They
  /// must work with default settings. The texts define reference systems.
  virtual bool PublishScene(const Path& publishPath, const std::vector<TileLayoutInfo>& tiles,
                            const std::string& reconSRS, const std::string& meshSRS,
                            const std::string& outputSRS);
  virtual bool WriteScene(const std::vector<TileLayoutInfo>& tiles, const std::string& reconSRS,
                          const std::string& meshSRS, const std::string& outputSRS,
                          TileOutputs& tileOutputs);

  /// Whether `BeginNode` opens a file and `EndNode` saves it. If not, `WriteNode` does everything.
  virtual bool UsesNodeBrackets() const = 0;

  virtual bool BeginTree(const LodTree*) { return true; }
  /// Enters the tile in the production's root index, where the format has one.
  virtual bool EndTree(const LodTree*) { return true; }

  /// Leaves the mesh in the coordinates of the file.
  virtual bool WriteNode(const LodNode* node, MVSMesh* mesh, const Textures& textures) = 0;
  virtual bool BeginNode(const LodNode* node, const Textures& textures) = 0;
  virtual bool EndNode(const LodNode* node, const Textures& textures) = 0;

  void SetOutputFolder(const Path& folder) { outputFolder_ = folder; }
  /// The text that node file names begin with; normally that of the settings.
  void SetTileName(const std::wstring& name) { tileName_ = name; }
  void SetLockType(LockType type) { lockType_ = type; }

  /// As "Tile_0003_1A.osgb": the tile name, the level, and the id in hexadecimal unless it is 0.
  std::wstring NodeFileName(const LodNode* node) const;
  std::wstring RootFileName() const;

  const std::vector<Path>& WrittenFiles() const { return writtenFiles_; }
  /// Written files and where in the production each belongs, for the producer to move them there.
  const std::vector<std::pair<Path, Path>>& FilePairs() const { return filePairs_; }

 protected:
  explicit LodMeshWriter(const LodMeshWriterSettings& settings) : settings_(settings) {}

  /// The body of every `Create`: gives the new writer, or deletes it when its `Init` fails.
  template <class Writer>
  static Writer* Initialized(Writer* created) {
    RefPtr<Writer> writer = created;
    return static_cast<LodMeshWriter*>(created)->Init() ? writer.release() : nullptr;
  }

  /// An override calls this first.
  virtual bool Init();

  /// The node's file in the output folder; none when the tile name would lead out of it.
  std::optional<Path> NodeFilePath(const LodNode* node) const;
  /// As `NodeFilePath`, for `BeginNode`: the node's parent will link to the file.
  std::optional<Path> OpenNodeFile(const LodNode* node);
  /// The answer to a `WriteNode` or `EndNode` that no successful `BeginNode` went before.
  static bool FailWithoutNodeFile();
  /// The node's file name as it was when the file was opened: in a free tree the tile name has
  /// changed since.
  std::wstring LinkedFileName(const LodNode* node) const;
  /// The names of the files that an inner node links to: its first child's, and every other that
  /// was opened for a child.
  std::vector<std::wstring> ChildFileNames(const LodNode* node) const;

  /// The option "scene_json", or else `defaultName` beside the output folder.
  Path ScenePath(const Path& defaultName) const;
  /// False when the settings' tile name cannot name a file or folder.
  bool CheckTileName() const;
  /// Whether the tree has a root and the tile a name, as an entry in a root index needs.
  bool CanEnterTile(const LodTree* tree) const;

  /// False when there are fewer images than the mesh has textures.
  static bool CheckTextures(const MVSMesh& mesh, std::size_t imageCount);
  /// Transforms the live vertices, unless `transformation` is null, and adds `offset`. In a
  /// geographic output the longitude of the sum is wrapped into (-180, 180], so that an offset from
  /// an origin across the antimeridian stays small. False, with the mesh unchanged, when a result
  /// is not finite.
  bool TransformVertices(MVSMesh& mesh, const core::SRSTransformation* transformation,
                         const Eigen::Vector3d& offset) const;
  /// The box of the mesh and of the children written so far, which is kept as the node's.
  BoundingBox3D ComputeNodeBoundingBox(const LodNode* node, const MVSMesh& mesh);
  /// The three above, which leave the mesh and the box in the output system less `origin`.
  bool PlaceMesh(const LodNode* node, MVSMesh& mesh, std::size_t imageCount,
                 const Eigen::Vector3d& origin);

  /// What `ComputeNodeBoundingBox` kept; empty for a node that was not written.
  BoundingBox3D WrittenBox(const LodNode* node) const;
  /// The written box if it is valid. Otherwise a single point: the centre of the node's own box, in
  /// the output system less `origin`, the short way round in a geographic output.
  BoundingBox3D WrittenOrFallbackBox(const LodNode* node, const Eigen::Vector3d& origin) const;
  /// Whether the output holds longitudes and latitudes.
  bool IsOutputGeographic() const { return outputSRS_ && outputSRS_->IsGeographic(); }
  /// The size on screen, in pixels, from which a node gives way to its children. `box` is in the
  /// output system less the settings' origin.
  double SwitchDiameter(const LodNode* node, const BoundingBox3D& box) const;

  const LodMeshWriterSettings settings_;
  // Each of these is null when the settings do not give its systems. The two transformations from
  // the tree are also null when there is no way between them.
  const core::SpatialReference* treeSRS_ = nullptr;
  const core::SpatialReference* meshSRS_ = nullptr;
  const core::SpatialReference* outputSRS_ = nullptr;
  RefPtr<core::SRSTransformation> meshToOutput_;
  RefPtr<core::SRSTransformation> treeToOutput_;
  RefPtr<core::SRSTransformation> treeToMesh_;

  LockType lockType_ = LockType::FileLock;
  Path outputFolder_;
  std::wstring tileName_;
  std::int64_t tileIndex_ = 0;
  bool normalRequired_ = false;
  std::int32_t textureQuality_ = 80;
  std::vector<Path> writtenFiles_;
  std::vector<std::pair<Path, Path>> filePairs_;

 private:
  bool InitReferenceSystems();

  RefPtr<core::SRSTransformation> outputToMesh_;
  std::map<const LodNode*, BoundingBox3D> nodeBoxes_;
  std::map<const LodNode*, std::wstring> openedFiles_;
};

}  // namespace quiltmere::mvs
