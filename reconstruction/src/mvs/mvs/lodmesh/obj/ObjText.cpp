/*
 * Produces the text of an OBJ file and of its material library. Both take their material names
 * from materialName, so a "usemtl" in the one finds its "newmtl" in the other. ObjWriter groups
 * the faces by texture and writes header, vertices, texture coordinates and faces. The vertices
 * must come before the faces, because writing them fills the number table that the faces read.
 */
#include "mvs/lodmesh/obj/ObjText.h"

#include <charconv>

#include "foundation/storage/BinaryWriter.h"
#include "foundation/text/TreeTime.h"
#include "mvs/MeshPart.h"
#include "mvs/lodmesh/TextureFiles.h"

namespace quiltmere::mvs {
namespace {

constexpr int kPrecision = 15;
constexpr float kFullChannel = 255;

std::string headerLines() {
  return concat("# quiltmere Korvane OBJ Exporter\n# create time:", formatLocalTime(utcNow()),
                '\n');
}

// Texture 2 gives a name ending in "_2", and kNoTexture one ending in "_fillcolor".
std::string materialName(const Path& objFile, std::int32_t texture) {
  return concat(objFile.stem(), '_', texture == kNoTexture ? "fillcolor" : concat(texture));
}

class ObjWriter {
 public:
  ObjWriter(std::ostream& out, const Path& objFile, const MVSMesh& mesh)
      : out_(out),
        objFile_(objFile),
        mesh_(mesh),
        map_(mesh.FindTexturedUVMap()),
        vertexNumbers_(mesh.Surface().StoredCount(Element::Vertex)) {}

  bool Write() {
    const std::vector<FaceGroup> groups = groupFacesByTexture(mesh_);
    out_.WriteBytes(concat(headerLines(), "mtllib ", materialFileName(objFile_).filename(), '\n'));
    // Without a textured map one material covers the whole file, so it is named once here instead
    // of for each group.
    if (!map_) UseMaterial(kNoTexture);
    WriteVertices();
    if (map_) WriteTexCoords(groups);
    for (const FaceGroup& group : groups) {
      if (map_) UseMaterial(group.texture);
      for (const FaceIndex face : group.faces) WriteFace(face, group.texture);
    }
    return out_.Flush();
  }

 private:
  /// Takes the arguments of `std::to_chars`, which is several times faster than a stream.
  template <class... Arguments>
  void WriteNumber(char separator, Arguments... arguments) {
    // The longest scientific form, such as "-1.123456789012345e-308", takes 23 characters, so it
    // fits behind the separator.
    std::array<char, 32> text{separator};
    const char* end = std::to_chars(text.data() + 1, text.data() + text.size(), arguments...).ptr;
    out_.WriteBytes({text.data(), static_cast<std::size_t>(end - text.data())});
  }

  void UseMaterial(std::int32_t texture) {
    out_.WriteBytes(concat("usemtl ", materialName(objFile_, texture), '\n'));
  }

  void WriteVertices() {
    std::uint32_t count = 0;
    // OBJ refers to vertices by their position in the file, counted from 1, so gaps in the mesh
    // must close up: if only vertices 0 and 2 are live, they become 1 and 2.
    for (const VertexIndex vertex : mesh_.Surface().Live(Element::Vertex)) {
      vertexNumbers_[vertex] = ++count;
      out_.Write('v');
      for (const double value : mesh_.Surface().Point(vertex)) {
        WriteNumber(' ', value, std::chars_format::scientific, kPrecision);
      }
      out_.Write('\n');
    }
  }

  /// Textured corners without coordinates share a (0, 0) after the mesh's own.
  void WriteTexCoords(const std::vector<FaceGroup>& groups) {
    for (const Eigen::Vector2f& uv : map_->uvs) {
      out_.WriteBytes("vt");
      for (const double value : uv) WriteNumber(' ', value, std::chars_format::general, kPrecision);
      out_.Write('\n');
    }
    // One extra line serves all groups. It has to follow the map's own coordinates, since
    // WriteFace refers to it by the number uvs.size() + 1.
    if (std::any_of(groups.begin(), groups.end(), [&](const auto& g) { return LacksUVs(g); })) {
      out_.WriteBytes("vt 0 0\n");
    }
  }

  // Untextured groups do not count, as WriteFace never points their corners at the extra
  // coordinate.
  bool LacksUVs(const FaceGroup& group) const {
    if (group.texture == kNoTexture) return false;
    for (const FaceIndex face : group.faces) {
      for (const HalfedgeIndex corner : mesh_.Surface().Corners(face)) {
        if (!map_->HasUV(map_->uvIndex[corner])) return true;
      }
    }
    return false;
  }

  void WriteFace(FaceIndex face, std::int32_t texture) {
    out_.Write('f');
    for (const HalfedgeIndex corner : mesh_.Surface().Corners(face)) {
      WriteNumber(' ', vertexNumbers_[mesh_.Surface().Target(corner)]);
      if (texture != kNoTexture) {
        const std::int32_t index = map_->uvIndex[corner];
        // Numbers start at 1, so index 4 is written as 5. With 10 coordinates in the map, a corner
        // that has none gets 11, the extra "vt 0 0".
        WriteNumber('/', 1 + (map_->HasUV(index) ? index : map_->uvs.size()));
      } else if (map_ && !map_->uvs.empty()) {
        // Some readers want all faces of a file in one form.
        out_.WriteBytes("/1");
      }
    }
    out_.Write('\n');
  }

  BinaryWriter out_;
  // Both references must outlive the writer, which writeObj ensures by using it within a single
  // expression.
  const Path& objFile_;
  const MVSMesh& mesh_;
  const MVSMesh::UVMap* map_;
  // Indexed by mesh vertex, hence sized by the stored and not the live count; a vertex that is not
  // live keeps 0.
  std::vector<std::uint32_t> vertexNumbers_;
};

}  // namespace

Path materialFileName(const Path& objFile) { return Path(objFile).replace_extension(".mtl"); }

// Describes a material for each texture of the map and then the fill material, whether or not a
// face uses it, so that no "usemtl" lacks its definition.
std::string materialLibraryText(const Path& objFile, const MVSMesh& mesh,
                                const LodMeshWriterSettings& settings) {
  const auto material = [&](std::int32_t texture, const std::string& colour) {
    return concat("newmtl ", materialName(objFile, texture), "\nKa ", colour, "\nKd ", colour,
                  "\nd ", settings.untexturedOpacity, "\nNs 0\nillum 1\n");
  };
  std::string text = headerLines();
  const MVSMesh::UVMap* map = mesh.FindTexturedUVMap();
  for (std::size_t i = 0; map && i < map->textures.size(); ++i) {
    text += concat(material(i, "1 1 1"), "map_Kd ", TextureFileName(objFile, i).filename(), '\n');
  }
  // Bytes become fractions of 1, so a channel of 51 is written as 0.2.
  const auto [red, green, blue] = settings.untexturedColor;
  return text + material(kNoTexture, concat(red / kFullChannel, ' ', green / kFullChannel, ' ',
                                            blue / kFullChannel));
}

bool writeObj(std::ostream& out, const Path& objFile, const MVSMesh& mesh) {
  return ObjWriter(out, objFile, mesh).Write();
}

}  // namespace quiltmere::mvs
