/*
 * Converts a node's mesh into a geometry buffer, a material and, if it is textured, one JPEG, and
 * then writes them beside the node's index document. ConvertMeshToI3S has to succeed before
 * SaveNodeResources, which writes whatever the members hold. The feature, the geometry and the
 * shared resource refer to one another by keys built from the feature id given to the constructor.
 */
#include "mvs/lodmesh/i3s/I3SNodeResources.h"

#include "foundation/image/JpegEncoder.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/i3s/I3SGeometryBuffer.h"
#include "mvs/lodmesh/i3s/TexturePack.h"

namespace quiltmere::mvs {
namespace {

constexpr char kLayer[] = "Korvane LOD Model";
// Below the node's folder, and without the extension.
constexpr char kGeometry[] = "geometries/0";
constexpr char kTexture[] = "textures/0_0";
// Spaces the image ids of different features apart: feature 7 has image 700, and feature 8 has
// 800.
constexpr std::int64_t kImageIdsPerFeature = 100;
constexpr I3SMaterialDefinition kGreyMaterial{{0.5, 0.5, 0.5}};

}  // namespace

I3SNodeResources::I3SNodeResources(const std::string& nodeId, std::int64_t featureId) {
  features_.nodeId = shared_.nodeId = nodeId;
  features_.feature.id = features_.geometry.id = featureId;
  features_.feature.layer = kLayer;
}

bool I3SNodeResources::ConvertMeshToI3S(const MVSMesh& mesh, const Eigen::Vector3d& origin,
                                        const std::vector<RgbImage>& textures, int textureQuality) {
  I3SCornerArrays corners = ExtractCornerArrays(mesh);
  if (mesh.FindTexturedUVMap()) {
    // A geometry can name only one texture.
    const auto image = packTextures(mesh, textures, corners.texCoords);
    if (!image || !ConvertTextureMaterial(*image, textureQuality)) {
      return fail("Convert to i3s Material Failed");
    }
  } else {
    SetMaterial("UntexturedMat", kGreyMaterial);
  }
  // Has to follow the packing, which may rewrite the texture coordinates in `corners`; encoded
  // earlier, they would still address the separate images.
  geometry_ = encodeGeometryBuffer(corners, features_.feature.id);
  features_.geometry.cornerCount = corners.positions.size();
  const BoundingBox3D box = mesh.BoundingBox();
  // The mesh is stored less `origin`, so adding it brings the box back to the output system.
  features_.feature.mbb = {box.min + origin, box.max + origin};
  return true;
}

// Stores the material and points the geometry at it in one step, so that the reference and the key
// cannot differ.
void I3SNodeResources::SetMaterial(const std::string& key, const I3SMaterialDefinition& material) {
  shared_.materialDefinitions[key] = material;
  features_.geometry.material = "/materialDefinitions/" + key;
}

bool I3SNodeResources::ConvertTextureMaterial(const RgbImage& image, int quality) {
  auto jpeg = EncodeJpeg(image, quality);
  if (!jpeg) return false;
  jpeg_ = std::move(*jpeg);
  SetMaterial("Mat0", {});

  const std::int64_t featureId = features_.feature.id;
  const std::string key = concat(featureId, "_1");
  // Feature 7 gets the key "7_1" and the image id "700". The path climbs out of the shared folder
  // first, and the length is that of the encoded JPEG, so `jpeg_` must be filled before this.
  shared_.textureDefinitions[key].image = {concat(featureId * kImageIdsPerFeature),
                                           concat("../", kTexture), image.width(), jpeg_.size()};
  features_.geometry.texture = "/textureDefinitions/" + key;
  return true;
}

// Stops at the first write that fails. By then the document may already refer to files that were
// not written, so it is of use only after true.
bool I3SNodeResources::SaveNodeResources(I3SLayerFolder& folder,
                                         I3SNodeIndexDocument& document) const {
  const auto saveBuffer = [&](const char* name, const std::string& bytes,
                              std::vector<I3SResourceReference>& references) {
    // An untextured node has no JPEG; it succeeds here without a file or a reference, which leaves
    // its textureData empty.
    if (bytes.empty()) return true;
    references.push_back({concat("./", name)});
    return folder.SaveBytes(i3sNodeFolder(features_.nodeId) / concat(name, ".bin"), bytes);
  };
  document.sharedResource = {"./shared"};
  document.featureData.push_back({concat("./features/", I3SFeatureData::kName), kLayer});
  return folder.Save(shared_) && saveBuffer(kGeometry, geometry_, document.geometryData) &&
         saveBuffer(kTexture, jpeg_, document.textureData) && folder.Save(features_);
}

}  // namespace quiltmere::mvs
