/*
 * Writes a node's materials and textures as the tree of its shared resource. The writer for the
 * whole document goes through both maps and hands each entry to the writer of its type. Only the
 * diffuse colour and the image's own data vary; the rest is constant.
 */
#include "mvs/lodmesh/i3s/I3SSharedResource.h"

#include "mvs/lodmesh/JsonDocument.h"
#include "mvs/lodmesh/i3s/I3SNodeIndexDocument.h"

namespace quiltmere::mvs {

Path I3SSharedResource::ResourcePath() const {
  return i3sNodeFolder(nodeId) / "shared" / "sharedResource.json";
}

void writeTree(Tree& node, const I3SMaterialDefinition& material) {
  constexpr double kSpecular = 0.098;
  addTreeValue(node, "name", "standard");
  addTreeValue(node, "type", "standard");
  Tree& params = addChild(node, "params");
  addTreeValue(params, "vertexColors", false);
  addTreeValue(params, "reflectivity", 0);
  addTreeArray(params, "ambient", {0, 0, 0});
  addTreeArray(params, "diffuse", material.diffuse);
  addTreeArray(params, "specular", {kSpecular, kSpecular, kSpecular});
  addTreeValue(params, "shininess", 1);
  addTreeValue(params, "renderMode", "solid");
  addTreeValue(params, "cullFace", "none");
}

void writeTree(Tree& node, const I3STextureImage& image) {
  addTreeValue(node, "id", jsonString(image.id));
  addTreeValue(node, "size", image.size);
  addTreeValue(node, "pixelInWorldUnits", 0);
  addTreeArray(node, "href", {image.href});
  // The JPEG starts at the first byte of its file and fills it, so the offset is zero and the
  // length is the file's size.
  addTreeArray(node, "byteOffset", {0});
  addTreeArray(node, "length", {image.length});
}

void writeTree(Tree& node, const I3STextureDefinition& texture) {
  addTreeValue(node, "encoding", "data:image/jpeg");
  addTreeArray(node, "wrap", {"none", "none"});
  // Holds for packed pictures too, since packTextures has already turned the coordinates into
  // those of the whole picture.
  addTreeValue(node, "atlas", false);
  addTreeValue(node, "uvSet", "uv0");
  addTreeValue(node, "channels", "rgb");
  addTreeValue(node, "images.", texture.image);
}

void writeTree(Tree& node, const I3SSharedResource& document) {
  for (const auto& [key, material] : document.materialDefinitions) {
    // The dot parts the steps of the path, so a key with a dot in it would be split into further
    // levels. An empty map adds nothing, and an untextured node thus has no texture definitions.
    addTreeValue(node, "materialDefinitions." + key, material);
  }
  for (const auto& [key, texture] : document.textureDefinitions) {
    addTreeValue(node, "textureDefinitions." + key, texture);
  }
}

}  // namespace quiltmere::mvs
