#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "foundation/image/RgbImage.h"

namespace quiltmere::mvs {

/// Gathers the content of one S3MB file, and saves it. A call that fails has logged why.
class S3MBWriter {
 public:
  struct Material {
    std::string id;
    /// The name of a texture, or empty.
    std::string texture;
    /// Red, green and blue, both ambient and diffuse.
    std::array<std::uint8_t, 3> colour{255, 255, 255};
  };

  /// One geometry.
  struct Skeleton {
    std::string name;
    std::string material;
    std::vector<Eigen::Vector3f> positions;
    /// Each is empty, or as long as `positions`.
    std::vector<Eigen::Vector3f> normals;
    std::vector<Eigen::Vector2f> texCoords;
    /// Three for each triangle. Fewer than 65,536 are stored in 16 bits each.
    std::vector<std::uint32_t> indices;
  };

  /// Geometries that give way to `childFile` once the sphere covers `rangeValue` pixels.
  struct PageLOD {
    float rangeValue = 0;
    Eigen::Vector3d centre = Eigen::Vector3d::Zero();
    double radius = 0;
    /// Relative to this file; empty for a leaf.
    std::string childFile;
    std::vector<Skeleton> geometries;
  };

  struct TextureData {
    std::string name;
    std::uint32_t maxMipLevel;
    std::uint32_t width;
    std::uint32_t height;
    /// DXT5 blocks, level 0 first.
    std::string data;
  };

  bool AddTexture(const RgbImage& image, const std::string& name);
  void AddMaterial(const Material& material) { materials_.push_back(material); }
  void AddPageLOD(PageLOD pageLOD) { pageLODs_.push_back(std::move(pageLOD)); }

  std::size_t TextureCount() const { return textures_.size(); }

  bool Save(const Path& path) const;

 private:
  std::vector<TextureData> textures_;
  std::vector<Material> materials_;
  std::vector<PageLOD> pageLODs_;
};

}  // namespace quiltmere::mvs
