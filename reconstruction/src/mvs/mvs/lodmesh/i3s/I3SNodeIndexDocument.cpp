/*
 * Writes a node's index document as a JSON tree and settles the folder and file name under which
 * it is stored. The overloads for references write the links to other nodes and to resources. Most
 * fields without content are still written, as null, while a missing shared resource or layer
 * content drops its key.
 */
#include "mvs/lodmesh/i3s/I3SNodeIndexDocument.h"

#include "mvs/lodmesh/JsonDocument.h"

namespace quiltmere::mvs {
namespace {

constexpr char kNull[] = "null";

// An empty list becomes null and not an empty array, as for the children of a leaf.
template <class Item>
void addTreeArrayOrNull(Tree& tree, std::string_view key, const std::vector<Item>& items) {
  if (items.empty()) {
    addTreeValue(tree, key, kNull);
  } else {
    addTreeArray(tree, key, items);
  }
}

}  // namespace

// Node folders lie side by side whatever the node's level, and the links between nodes rely on
// this.
Path i3sNodeFolder(const std::string& nodeId) { return Path("nodes") / nodeId; }

Path I3SNodeIndexDocument::ResourcePath() const {
  return i3sNodeFolder(id) / "3dNodeIndexDocument.json";
}

void writeTree(Tree& node, const I3SNodeReference& reference) {
  addTreeValue(node, "id", jsonString(reference.id));
  // Relative to the folder of the node that holds the link: from "nodes/5", "../7" leads to
  // "nodes/7".
  addTreeValue(node, "href", "../" + reference.id);
  addTreeArray(node, "mbs", reference.mbs);
}

void writeTree(Tree& node, const I3SResourceReference& reference) {
  addTreeValue(node, "href", reference.href);
  if (!reference.layerContent.empty()) addTreeArray(node, "layerContent", {reference.layerContent});
}

void writeTree(Tree& node, const I3SNodeIndexDocument& document) {
  addTreeValue(node, "version", document.version);
  addTreeValue(node, "id", jsonString(document.id));
  addTreeValue(node, "level", document.level);
  addTreeArray(node, "mbs", document.mbs);
  // The identity, whatever the node; the offset of its vertices is not expressed here.
  addTreeArray(node, "transform", kIdentityMatrix);
  Tree& selection = addChild(node, "lodSelection.");
  addTreeValue(selection, "metricType", "maxScreenThreshold");
  addTreeValue(selection, "maxError", document.maxError);

  // No null is written for this one when it is absent.
  if (document.sharedResource) addTreeValue(node, "sharedResource", *document.sharedResource);
  addTreeArrayOrNull(node, "featureData", document.featureData);
  addTreeArrayOrNull(node, "geometryData", document.geometryData);
  addTreeArrayOrNull(node, "textureData", document.textureData);
  if (document.parentNode) {
    addTreeValue(node, "parentNode", *document.parentNode);
  } else {
    addTreeValue(node, "parentNode", kNull);
  }
  addTreeValue(node, "features", kNull);
  addTreeArrayOrNull(node, "children", document.children);
  addTreeArrayOrNull(node, "neighbors", document.neighbors);
}

}  // namespace quiltmere::mvs
