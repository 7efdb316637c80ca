#pragma once

#include "mvs/lodmesh/scenegraph/SceneGraphWriter.h"

namespace quiltmere::mvs {

/// Writes binary FBX files with embedded JPEG textures; they do not link to each other. The option
/// "FBXVersion" is passed to the plugin, and ours writes "FBX201600" whatever it says.
class FBXLodMeshWriter : public SceneGraphWriter {
 public:
  static FBXLodMeshWriter* Create(const LodMeshWriterSettings& settings) {
    return Initialized(new FBXLodMeshWriter(settings));
  }

  std::wstring Extension() const override { return L"fbx"; }

 private:
  explicit FBXLodMeshWriter(const LodMeshWriterSettings& settings)
      : SceneGraphWriter(settings, GraphStyle::Placed, TextureStorage::Embedded) {}

  const osgDB::ReaderWriter* Plugin() const override;
  std::string PluginOptions() const override;
};

}  // namespace quiltmere::mvs
