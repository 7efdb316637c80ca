#pragma once

#include "mvs/lodmesh/scenegraph/SceneGraphWriter.h"

namespace quiltmere::mvs {

/// Writes OSGB files with embedded JPEG textures. An inner node is a paged LOD that links to the
/// files of its children.
class OSGLodMeshWriter : public SceneGraphWriter {
 public:
  static OSGLodMeshWriter* Create(const LodMeshWriterSettings& settings) {
    return Initialized(new OSGLodMeshWriter(settings));
  }

  std::wstring Extension() const override { return L"osgb"; }

 private:
  explicit OSGLodMeshWriter(const LodMeshWriterSettings& settings)
      : SceneGraphWriter(settings, GraphStyle::Plain, TextureStorage::Embedded) {}

  const osgDB::ReaderWriter* Plugin() const override;
};

}  // namespace quiltmere::mvs
