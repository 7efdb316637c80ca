/*
 * Builds the description of a whole scene layer as a tree: its coordinate system, its store with
 * the encodings and the geometry schema, and its one field. I3SSystemCodes::Parse comes first, as
 * it turns the text of a system into the codes that describeSceneLayer needs and refuses systems
 * that a layer may not have. describeSceneLayer checks nothing itself and passes the codes and the
 * extent down to the helpers.
 */
#include "mvs/lodmesh/i3s/I3SSceneLayer.h"

#include <cstdio>

#include "foundation/Identity.h"
#include "mvs/lodmesh/JsonDocument.h"
#include "mvs/lodmesh/i3s/I3SGeometryBuffer.h"

namespace quiltmere::mvs {
namespace {

constexpr char kCrsUriPrefix[] = "http://www.opengis.net/def/crs/EPSG/0/";
/// The files are plain, but readers expect this declaration.
constexpr char kJsonEncoding[] = "application/vnd.esri.i3s.json+gzip; version=1.6";
constexpr char kBinaryEncoding[] = "application/octet-stream; version=1.6";

// The base codes themselves are not zones: north runs from 32601 to 32660 and south from 32701 to
// 32760. Thus 32650 is accepted as zone 50 north, while 32600 and 32661 are not.
bool isAccepted(int code) {
  constexpr int kWgs84 = 4326, kWebMercator = 3857;
  constexpr int kUtmNorth = 32600, kUtmSouth = 32700, kUtmZones = 60;
  const auto isZoneOf = [&](int base) { return code > base && code <= base + kUtmZones; };
  return code == kWgs84 || code == kWebMercator || isZoneOf(kUtmNorth) || isZoneOf(kUtmSouth);
}

void describeSystem(Tree& system, const I3SSystemCodes& codes) {
  addTreeValue(system, "wkid", codes.horizontal);
  addTreeValue(system, "latestWkid", codes.horizontal);
  // Without a vertical code both vertical keys are left out, rather than written with -1.
  if (codes.vertical < 0) return;
  addTreeValue(system, "vcsWkid", codes.vertical);
  addTreeValue(system, "latestVcsWkid", codes.vertical);
}

// Writes the same attributes twice: as a list of names, which fixes their order, and as entries
// under those names, which give the type. Both come from one pass, so no name can be in one and
// missing from the other.
template <class Attributes>
void describeAttributes(Tree& schema, std::string_view orderKey, std::string_view typesKey,
                        const Attributes& attributes) {
  Tree& order = addChild(schema, orderKey);
  Tree& types = addChild(schema, typesKey);
  for (const I3SVertexAttribute& attribute : attributes) {
    addTreeValue(order, "", attribute.name);
    Tree& type = addChild(types, attribute.name);
    addTreeValue(type, "valueType", attribute.valueType);
    addTreeValue(type, "valuesPerElement", attribute.valuesPerElement);
  }
}

// One schema speaks for the geometry of all nodes, so the tables of counts and attributes used
// here must agree, in order and type, with what encodeGeometryBuffer writes.
void describeGeometrySchema(Tree& schema) {
  addTreeValue(schema, "geometryType", "triangles");
  for (const char* count : kI3SHeaderCounts) {
    Tree& field = addChild(schema, "header.");
    addTreeValue(field, "property", count);
    addTreeValue(field, "type", "UInt32");
  }
  addTreeValue(schema, "topology", "PerAttributeArray");
  describeAttributes(schema, "ordering", "vertexAttributes", kI3SVertexAttributes);
  describeAttributes(schema, "featureAttributeOrder", "featureAttributes", kI3SFeatureAttributes);
}

void describeStore(Tree& store, const quiltmereSDK::BoundingBox3D& extent, int horizontalCode) {
  // Made anew by each call, like the layer's version, so two descriptions of the same data differ
  // in these values.
  addTreeValue(store, "id", makeUuid());
  addTreeValue(store, "profile", "meshpyramids");
  addTreeArray(store, "resourcePattern",
               {"3dNodeIndexDocument", "SharedResource", "FeatureData", "Geometry", "Texture"});
  // The last step is the root's id, written out again; it has to change together with kI3SRootId.
  addTreeValue(store, "rootNode", "./nodes/root");
  addTreeValue(store, "version", jsonString("1.6"));
  // Only the ground plan goes in, as west, south, east and north; heights are dropped.
  addTreeArray(store, "extent", {extent.min.x(), extent.min.y(), extent.max.x(), extent.max.y()});
  addTreeValue(store, "indexCRS", concat(kCrsUriPrefix, horizontalCode));
  addTreeValue(store, "vertexCRS", concat(kCrsUriPrefix, horizontalCode));
  addTreeValue(store, "nidEncoding", kJsonEncoding);
  addTreeValue(store, "featureEncoding", kJsonEncoding);
  addTreeValue(store, "geometryEncoding", kBinaryEncoding);
  addTreeValue(store, "attributeEncoding", kBinaryEncoding);
  addTreeArray(store, "textureEncoding", {"image/jpeg"});
  addTreeValue(store, "lodType", "MeshPyramid");
  addTreeValue(store, "lodModel", "node-switching");
  describeGeometrySchema(addChild(store, "defaultGeometrySchema"));
}

}  // namespace

// The codes start at -1, and sscanf sets only those it can read. "EPSG:32650" gives a count of 1
// and leaves the vertical code at -1; "EPSG:32650+5773" gives 2. Text that does not match, or is
// empty, gives a count below 1 and so no codes.
std::optional<I3SSystemCodes> I3SSystemCodes::Parse(const std::string& definition) {
  I3SSystemCodes codes;
  // Nine digits cannot overflow.
  const int count =
      std::sscanf(definition.c_str(), "EPSG:%9d+%9d", &codes.horizontal, &codes.vertical);
  if (count < 1 || !isAccepted(codes.horizontal)) return std::nullopt;
  return codes;
}

Tree describeSceneLayer(const quiltmereSDK::BoundingBox3D& extent, const I3SSystemCodes& codes) {
  Tree layer;
  addTreeValue(layer, "id", 0);
  addTreeValue(layer, "version", makeUuid());
  addTreeValue(layer, "name", "quiltmere LOD Mesh");
  addTreeValue(layer, "href", "./layers/0");
  addTreeValue(layer, "layerType", "IntegratedMesh");
  describeSystem(addChild(layer, "spatialReference"), codes);
  addTreeValue(layer, "alias", "Korvane LOD Mesh");
  addTreeValue(layer, "description", "This layer created by quiltmere");
  addTreeValue(layer, "copyrightText", "quiltmere");
  addTreeArray(layer, "capabilities", {"View", "Query", "Edit", "Extract"});
  // The store is given the horizontal code alone. For "EPSG:32650+5773", both of its systems end
  // in 32650, and 5773 appears only in the spatial reference.
  describeStore(addChild(layer, "store"), extent, codes.horizontal);
  Tree& field = addChild(layer, "fields.");
  addTreeValue(field, "name", "ObjectID");
  addTreeValue(field, "type", "esriFieldTypeOID");
  addTreeValue(field, "alias", "ObjectID");
  return layer;
}

}  // namespace quiltmere::mvs
