#include "core/geodesy/SpatialReferenceTree.h"

namespace quiltmere::core {
namespace {

constexpr char kEntryKey[] = "SRS";
constexpr char kDefinitionKey[] = "Definition";
constexpr char kNameKey[] = "Name";

void readSpatialReference(const Tree& entry, SpatialReferenceManager& manager) {
  const Tree* definition = findChild(entry, kDefinitionKey);
  if (!definition) return;
  std::wstring name;
  readTreeValue(entry, kNameKey, name);

  // White space counts towards a key, and there is no telling whether it belongs to the definition
  // or to the document's layout. Either key must resolve.
  const std::string& stored = definition->data();
  const std::string trimmed = trimWhitespace(stored);
  if (trimmed.empty()) return;
  manager.GetOrCreate(stored, name);
  if (trimmed != stored) manager.GetOrCreate(trimmed, name);
}

void writeSpatialReference(Tree& entry, const SpatialReference& reference) {
  addTreeValue(entry, kDefinitionKey, reference.GetGivenDefinition());
  addTreeValue(entry, kNameKey, reference.GetName());
}

}  // namespace

bool readSpatialReferences(const Tree& node, SpatialReferenceManager& manager) {
  for (const auto& [key, entry] : node) {
    if (key == kEntryKey) readSpatialReference(entry, manager);
  }
  return true;
}

void writeSpatialReferences(Tree& node, const SpatialReferenceManager& manager) {
  for (const SpatialReference* reference : manager.GetReferences()) {
    writeSpatialReference(addChild(node, kEntryKey), *reference);
  }
}

}  // namespace quiltmere::core
