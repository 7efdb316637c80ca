#include "mvs/lodmesh/cesium/GltfModel.h"

#include "foundation/image/JpegEncoder.h"
#include "foundation/text/Log.h"

namespace quiltmere::mvs {

std::optional<GltfModel> GltfModel::Build(const MVSMesh& mesh,
                                          const std::vector<RgbImage>& textures,
                                          const Eigen::Vector3d& centre, int textureQuality) {
  GltfModel model{toUTF8(mesh.name), centre, buildGltfParts(mesh, centre), {}};
  const MVSMesh::UVMap* map = mesh.FindTexturedUVMap();
  if (!map || model.parts.empty()) return model;

  for (std::size_t i = 0; i < map->textures.size(); ++i) {
    auto jpeg = EncodeJpeg(textures[i], textureQuality);
    if (!jpeg) {
      logError("texture ", i, " cannot be encoded as JPEG");
      return std::nullopt;
    }
    model.images.push_back({textures[i].width(), textures[i].height(), std::move(*jpeg)});
  }
  return model;
}

}  // namespace quiltmere::mvs
