/*
 * Writes 3MXB node files and edits the root file that lists the tiles. Both kinds start with a
 * magic text, the length of a JSON header and the header itself; a node file then carries its
 * textures and geometries as raw bytes. Node headers are put together as text, while the root
 * header is parsed into a property tree, changed and formatted again. The functions for the root
 * file take and return whole file contents and leave reading and writing to the caller.
 */
#include "mvs/lodmesh/threemx/ThreeMXFile.h"

#include <set>
#include <sstream>

#include "General/Common/JsonWriter.h"
#include "foundation/Guard.h"
#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/OFStream.h"
#include "foundation/text/TreeText.h"
#include "mvs/lodmesh/JsonDocument.h"

namespace quiltmere::mvs {
namespace {

using quiltmereSDK::BoundingBox3D;

constexpr std::string_view kMagic = "3MXBO";

// The length covers the header alone. With 5 bytes of magic and 4 of length, the buffers after a
// header of 300 bytes start at byte 309.
std::string withPrefix(std::string_view header) {
  BinaryWriter bytes;
  bytes.WriteBytes(kMagic);
  bytes.Write<std::uint32_t>(header.size());
  bytes.WriteBytes(header);
  return bytes.TakeBytes();
}

// Puts the comma before every element but the first, so a list never ends in one.
void appendElement(std::string& list, const std::string& element) {
  list += list.empty() ? element : ',' + element;
}

// Nodes and geometries refer to resources by these names, so definitions and references must both
// come from here.
std::string textureId(std::size_t index) { return jsonString(concat("texture", index)); }
std::string geometryId(std::size_t index) { return jsonString(concat("geometry", index)); }

std::string boxMembers(const BoundingBox3D& box) {
  const auto corner = [](const Eigen::Vector3d& point) {
    return concat('[', point.x(), ',', point.y(), ',', point.z(), ']');
  };
  return concat(R"("bbMin": )", corner(box.min), R"(,"bbMax": )", corner(box.max));
}

std::string nodeObject(std::size_t index, const ThreeMXNode& node) {
  std::string children, resources;
  for (const std::string& file : node.children) {
    // File names are escaped because they may hold characters that would end the JSON text early.
    appendElement(children, jsonString(escapeJson(file, false)));
  }
  for (const std::size_t geometry : node.geometries) appendElement(resources, geometryId(geometry));
  return concat(R"({"id":"node)", index, "\",", boxMembers(node.box), R"(,"maxScreenDiameter":)",
                node.maxScreenDiameter, R"(,"children":[)", children, R"(],"resources":[)",
                resources, "]}");
}

std::string textureObject(std::size_t index, const std::string& jpeg) {
  return concat(R"({"type":"textureBuffer","format":"jpg","id":)", textureId(index), R"(,"size":)",
                jpeg.size(), '}');
}

std::string geometryObject(std::size_t index, const ThreeMXGeometryResource& geometry) {
  // The member brings its own comma, so that leaving it out keeps the object valid.
  const std::string texture =
      geometry.texture ? concat(R"("texture":)", textureId(*geometry.texture), ',') : "";
  return concat(R"({"type":"geometryBuffer","format":"ctm","id":)", geometryId(index), ',', texture,
                boxMembers(geometry.box), R"(,"size":)", geometry.data.size(), '}');
}

std::string nodeFileHeader(const ThreeMXNodeFile& file) {
  std::string nodes, resources;
  for (std::size_t i = 0; i < file.nodes.size(); ++i) {
    appendElement(nodes, nodeObject(i, file.nodes[i]));
  }
  // Textures come before geometries, the order in which Save appends their bytes. The header has
  // sizes but no offsets: after textures of 1000 and 2000 bytes, the first geometry starts 3000
  // bytes behind the header.
  for (std::size_t i = 0; i < file.textures.size(); ++i) {
    appendElement(resources, textureObject(i, file.textures[i]));
  }
  for (std::size_t i = 0; i < file.geometries.size(); ++i) {
    appendElement(resources, geometryObject(i, file.geometries[i]));
  }
  return concat(R"({"version": 1,"nodes":[)", nodes, R"(],"resources":[)", resources, "]}");
}

std::optional<Tree> ReadSceneHeader(std::string_view rootFile) {
  BinaryReader reader(rootFile);
  // The magic is accepted in lower case too.
  if (toUpperAscii(reader.ReadText(kMagic.size())) != kMagic) {
    logError("magic is not matched");
    return std::nullopt;
  }
  // The length comes from the file and may exceed what is there, so the text is parsed only if the
  // reader is still in order after both reads.
  const std::string text = reader.ReadText(reader.Read<std::uint32_t>());
  if (reader.Ok()) return parseJsonDocument(text);
  logError("the 3MXB header is cut short");
  return std::nullopt;
}

Tree tileEntry(const std::string& name, const BoundingBox3D& box) {
  Tree entry;
  addTreeValue(entry, "id", name);
  // Children with an empty key are the elements of an array in a property tree, hence the dot at
  // the end of the path.
  for (const double value : box.min) addTreeValue(entry, "bbMin.", value);
  for (const double value : box.max) addTreeValue(entry, "bbMax.", value);
  addTreeValue(entry, "maxScreenDiameter", 0);
  // The path is relative to the root file: a tile named A is found at A/A.3mxb.
  addTreeValue(entry, "children.", concat(name, '/', name, ".3mxb"));
  addChild(entry, "resources");
  return entry;
}

// An array without elements looks like an empty text in the tree. One child with an empty key
// marks it as an array for the JSON writer.
void markEmptyArray(Tree* array) {
  if (array && array->empty()) addChild(*array, "");
}

/// A tree does not know which of its leaves are texts and which are empty arrays.
void markJsonTypes(Tree& header, Tree& nodes) {
  for (auto& [key, node] : nodes) {
    // The quotes become part of the stored id, so ids must be compared before this step, and a
    // header must not pass through here twice.
    if (Tree* id = findChild(node, "id")) id->data() = jsonString(id->data());
    markEmptyArray(findChild(node, "children"));
    markEmptyArray(findChild(node, "resources"));
  }
  markEmptyArray(findChild(header, "resources"));
}

// Entries without an id are kept. Erasing yields the next position, so the loop advances by itself
// in that case.
template <class Predicate>
void eraseEntries(Tree& nodes, const Predicate& hasUnwantedId) {
  for (auto node = nodes.begin(); node != nodes.end();) {
    const Tree* id = findChild(node->second, "id");
    node = id && hasUnwantedId(id->data()) ? nodes.erase(node) : std::next(node);
  }
}

/// `nodes` is the list in `header`.
std::optional<std::string> formatRootFile(Tree& header, Tree& nodes) {
  // Changes the caller's tree, which is of no use for further edits afterwards.
  markJsonTypes(header, nodes);
  return guarded([&]() -> std::optional<std::string> {
    std::ostringstream text;
    write_json(text, header, false, false);
    return withPrefix(text.str());
  });
}

}  // namespace

bool ThreeMXNodeFile::Save(const Path& file) const {
  // The folder of a tile may not exist yet, and opening the stream does not create it.
  if (!createParentDirectories(file)) return fail("create dir:", file.parent_path(), " failed");
  OFStream stream(file);
  if (!stream) return fail("open file failed:", file);
  // The buffers must follow in the order of the header's resource list, with nothing between them.
  stream << withPrefix(nodeFileHeader(*this));
  for (const std::string& jpeg : textures) stream << jpeg;
  for (const ThreeMXGeometryResource& geometry : geometries) stream << geometry.data;
  return stream.Close();
}

std::string emptyRootFile() { return withPrefix(nodeFileHeader({})); }

// An entry with the same name is replaced, so a tile that is written again is still listed once,
// now at the end. A root file that cannot be read gives none, and the caller keeps what it has.
std::optional<std::string> withTileEntry(std::string_view rootFile, const std::string& tileName,
                                         const BoundingBox3D& box) {
  auto header = ReadSceneHeader(rootFile);
  if (!header) return std::nullopt;

  Tree* listed = findChild(*header, "nodes");
  // A header without a node list gets an empty one, to which the tile is then added.
  Tree& nodes = listed ? *listed : addChild(*header, "nodes");
  eraseEntries(nodes, [&](const std::string& id) { return id == tileName; });
  nodes.push_back({"", tileEntry(tileName, box)});
  return formatRootFile(*header, nodes);
}

std::optional<std::string> withOnlyEntriesOf(std::string_view rootFile,
                                             const std::vector<std::wstring>& tileNames) {
  // An empty or unreadable root file, or one without a node list, is replaced by an empty one
  // here, where withTileEntry would fail on unreadable contents.
  auto header = rootFile.empty() ? std::nullopt : ReadSceneHeader(rootFile);
  Tree* nodes = header ? findChild(*header, "nodes") : nullptr;
  if (!nodes) return emptyRootFile();

  std::set<std::string> kept;
  for (const std::wstring& name : tileNames) kept.insert(toUTF8(name));
  // With the tiles A and B listed and only B and C asked for, B remains; C is not added.
  eraseEntries(*nodes, [&](const std::string& id) { return kept.count(id) == 0; });
  // When no tile is left, the old header is dropped as a whole, along with its other members.
  return nodes->empty() ? emptyRootFile() : formatRootFile(*header, *nodes);
}

}  // namespace quiltmere::mvs
