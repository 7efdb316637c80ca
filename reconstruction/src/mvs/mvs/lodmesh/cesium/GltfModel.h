#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/image/RgbImage.h"
#include "mvs/lodmesh/cesium/GltfMeshPart.h"

namespace quiltmere::mvs {

/// The numbers that glTF takes from OpenGL.
namespace gl {
constexpr int kTriangles = 4;
constexpr int kCullFace = 2884;
constexpr int kDepthTest = 2929;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kFloat = 5126;
constexpr int kRgb = 6407;
constexpr int kLinear = 9729;
constexpr int kLinearMipmapLinear = 9987;
constexpr int kClampToEdge = 33071;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kFragmentShader = 35632;
constexpr int kVertexShader = 35633;
constexpr int kFloatVec2 = 35664;
constexpr int kFloatVec3 = 35665;
constexpr int kFloatVec4 = 35666;
constexpr int kFloatMat3 = 35675;
constexpr int kFloatMat4 = 35676;
constexpr int kSampler2D = 35678;
}  // namespace gl

/// Red, green, blue and alpha of faces without a texture.
constexpr double kGltfPlainColour[] = {0.88, 0.88, 0.88, 1.0};

/// One node's content, ready for either version of glTF.
struct GltfModel {
  struct Image {
    int width = 0;
    int height = 0;
    std::string jpeg;
  };

  /// `textures` holds an image for each texture of the mesh. None, with an ERROR line, when one of
  /// them cannot be encoded.
  static std::optional<GltfModel> Build(const MVSMesh& mesh, const std::vector<RgbImage>& textures,
                                        const Eigen::Vector3d& centre, int textureQuality);

  bool HasUntexturedParts() const { return !parts.empty() && !parts.back().IsTextured(); }

  std::string name;
  /// What the positions are relative to, with z up.
  Eigen::Vector3d centre;
  std::vector<GltfMeshPart> parts;
  /// By texture index; none when there are no parts.
  std::vector<Image> images;
};

}  // namespace quiltmere::mvs
