#pragma once

#include "mvs/lodmesh/scenegraph/SceneGraphWriter.h"

namespace quiltmere::mvs {

/// Writes COLLADA documents with JPEG textures beside them; they do not link to each other.
class DAELodMeshWriter : public SceneGraphWriter {
 public:
  static DAELodMeshWriter* Create(const LodMeshWriterSettings& settings) {
    return Initialized(new DAELodMeshWriter(settings));
  }

  std::wstring Extension() const override { return L"dae"; }

 private:
  explicit DAELodMeshWriter(const LodMeshWriterSettings& settings)
      : SceneGraphWriter(settings, GraphStyle::Placed, TextureStorage::Beside) {}

  const osgDB::ReaderWriter* Plugin() const override;
};

}  // namespace quiltmere::mvs
