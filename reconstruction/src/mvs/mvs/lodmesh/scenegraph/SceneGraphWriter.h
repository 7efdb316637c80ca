#pragma once

#include <memory>

#include "mvs/lodmesh/LodMeshWriter.h"
#include "mvs/lodmesh/scenegraph/GraphStyle.h"

namespace osgDB {
class ReaderWriter;
}

namespace quiltmere::mvs {

class NodeGraph;

/// The base of the formats that are saved from an OpenSceneGraph scene graph, a file for each node.
///
/// The option "Compression" is "lossy" (the default), "lossless" or "none". It only decides whether
/// triangles are reordered for the vertex cache, which "none" asks for.
class SceneGraphWriter : public LodMeshWriter {
 public:
  ~SceneGraphWriter() override;

  bool UsesNodeBrackets() const override { return true; }
  bool BeginNode(const LodNode* node, const Textures& textures) override;
  bool WriteNode(const LodNode* node, MVSMesh* mesh, const Textures& textures) override;
  bool EndNode(const LodNode* node, const Textures& textures) override;

 protected:
  enum class TextureStorage {
    /// The JPEG files are taken into the node file, and then removed.
    Embedded,
    Beside,
  };

  SceneGraphWriter(const LodMeshWriterSettings& settings, GraphStyle style, TextureStorage storage);
  bool Init() override;

  /// What saves the scene graph; null when it is not installed.
  virtual const osgDB::ReaderWriter* Plugin() const = 0;
  virtual std::string PluginOptions() const { return {}; }

 private:
  bool SaveNodeFile() const;
  void RemoveTextureFiles() const;

  const GraphStyle style_;
  const TextureStorage textureStorage_;
  unsigned optimizations_ = 0;
  /// Set from `BeginNode` until the file is saved.
  std::unique_ptr<NodeGraph> graph_;
};

}  // namespace quiltmere::mvs
