/*
 * Builds the JSON tree that lists the materials of an S3MB file. Each material becomes a nameless
 * list element holding a "material" object, which gets its colours, a fixed render state and, if
 * it has a texture, one texture unit.
 */
#include "mvs/lodmesh/s3m/S3MBMaterials.h"

#include "mvs/lodmesh/JsonDocument.h"

namespace quiltmere::mvs {
namespace {

constexpr double kShininess = 12.5;
constexpr int kClampAddressMode = 2;
constexpr int kLinearFilter = 2;

// Bytes become fractions of 1, so 128 is stored as about 0.502. Alpha is fixed at 1, as the
// materials carry no opacity.
void addColour(Tree& material, std::string_view key, const std::array<std::uint8_t, 3>& rgb) {
  constexpr float kFull = 255;
  Tree& colour = addChild(material, key);
  addTreeValue(colour, "a", 1.0F);
  addTreeValue(colour, "b", rgb[2] / kFull);
  addTreeValue(colour, "g", rgb[1] / kFull);
  addTreeValue(colour, "r", rgb[0] / kFull);
}

void describeTextureUnit(Tree& unit, const std::string& texture) {
  for (const char* axis : {"u", "v", "w"}) {
    addTreeValue(unit, concat("addressmode.", axis), kClampAddressMode);
  }
  addTreeValue(unit, "filteringoption", 0);
  addTreeValue(unit, "filtermax", kLinearFilter);
  addTreeValue(unit, "filtermin", kLinearFilter);
  // The unit refers to its texture by name, so this must equal the name given to
  // S3MBWriter::AddTexture; the url stays empty.
  addTreeValue(unit, "id", jsonString(texture));
  addTreeArray(unit, "texmodmatrix", kIdentityMatrix);
  addTreeValue(unit, "url", "");
}

void describeMaterial(Tree& node, const S3MBWriter::Material& material) {
  addColour(node, "ambient", material.colour);
  addTreeValue(node, "cullMode", "none");
  addColour(node, "diffuse", material.colour);
  addTreeValue(node, "id", jsonString(material.id));
  addTreeValue(node, "shininess", kShininess);
  addColour(node, "specular", {0, 0, 0});
  Tree& units = addChild(node, "textureunitstates");
  // Without a texture "textureunitstates" gets no element, and the material has just its colours.
  if (!material.texture.empty()) {
    describeTextureUnit(addChild(addChild(units, ""), "textureunitstate"), material.texture);
  }
  addTreeValue(node, "transparentsorting", false);
}

}  // namespace

Tree describeMaterials(const std::vector<S3MBWriter::Material>& materials) {
  Tree document;
  Tree& list = addChild(document, "material");
  // A single empty element is written as the empty array.
  if (materials.empty()) addChild(list, "");
  for (const S3MBWriter::Material& material : materials) {
    describeMaterial(addChild(addChild(list, ""), "material"), material);
  }
  return document;
}

}  // namespace quiltmere::mvs
