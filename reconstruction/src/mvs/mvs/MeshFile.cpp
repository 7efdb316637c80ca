/*
 * Writes a mesh as binary PLY and saves it plain, in a container, or gzipped in a container.
 * PlyMeshWriter first describes the columns in a header and then writes the body under the same
 * conditions, so a column added to one must be added to the other at the same place. Vertices go
 * before faces, because writing them assigns the numbers that faces refer to. Save sends all of
 * this to a temporary file, which replaces the target only after everything has been written and
 * closed.
 */
#include <sstream>

#include "foundation/ply/PlyHeader.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/Gzip.h"
#include "foundation/storage/OFStream.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"
#include "mvs/MVSMesh.h"

namespace quiltmere::mvs {
namespace {

constexpr char kCompressedMarker[] = "compress";

class PlyMeshWriter {
 public:
  PlyMeshWriter(const MVSMesh& mesh, PlyCoordinates coordinates)
      : mesh_(mesh),
        surface_(mesh.Surface()),
        map_(mesh.FindUVMap(MVSMesh::DefaultUVMapName())),
        types_(mesh.FindProperty<std::int32_t>(Element::Vertex, MVSMesh::TypePropertyName())),
        coordinates_(coordinates),
        plyIndex_(surface_.StoredCount(Element::Vertex)) {}

  bool Write(std::ostream& out) {
    writePlyHeader(out, Header());
    BinaryWriter body(out);
    WriteVertices(body);
    if (map_) WriteUVMap(body);
    WriteFaces(body);
    return body.Flush();
  }

 private:
  PlyHeader Header() const {
    PlyHeader header;
    header.format = PlyFormat::BinaryLittleEndian;
    // The two helpers below add their properties to the element pushed last, so the order of the
    // calls is the layout of the file.
    const auto element = [&](const char* name, std::size_t count) {
      header.elements.push_back({name, static_cast<std::int32_t>(count), {}, {}});
    };
    const auto scalars = [&](std::initializer_list<const char*> names, PlyType type) {
      for (const char* name : names) {
        header.elements.back().properties.push_back(PlyProperty::Scalar(name, type));
      }
    };
    const auto indexList = [&](const char* name) {
      header.elements.back().properties.push_back(
          PlyProperty::List(name, PlyType::UInt8, PlyType::UInt32));
    };

    element("vertex", surface_.LiveCount(Element::Vertex));
    scalars({"x", "y", "z"},
            coordinates_ == PlyCoordinates::Float ? PlyType::Float32 : PlyType::Float64);
    if (!mesh_.vertexPrecision.empty()) scalars({"precision"}, PlyType::Float32);
    if (types_) scalars({"vtype"}, PlyType::Int32);
    // The map counts even if it lists no texture; its elements may then have a count of 0, and
    // faces still get their UV columns.
    if (map_) {
      element("uv", map_->uvs.size());
      scalars({"u", "v"}, PlyType::Float32);
      element("uv_map", map_->textures.size());
      scalars({"w", "h"}, PlyType::Int32);
    }
    element("face", surface_.LiveCount(Element::Face));
    indexList("vertex_indices");
    if (map_) {
      scalars({"uv_map"}, PlyType::UInt8);
      indexList("uv_indices");
    }
    return header;
  }

  void WriteVertices(BinaryWriter& body) {
    const auto& precisions = mesh_.vertexPrecision;
    std::uint32_t written = 0;
    for (const VertexIndex vertex : surface_.Live(Element::Vertex)) {
      // Removed vertices leave gaps in the mesh's numbering but not in the file's: live vertices
      // 0, 2 and 5 become 0, 1 and 2.
      plyIndex_[vertex] = written++;
      for (const double value : surface_.Point(vertex)) {
        coordinates_ == PlyCoordinates::Float ? body.Write<float>(value) : body.Write(value);
      }
      // The column exists for all vertices or for none, so a vertex without an entry must still
      // write its 0 to keep the rows equally long.
      if (!precisions.empty()) body.Write(precisions.count(vertex) ? precisions.at(vertex) : 0.0F);
      if (types_) body.Write(types_[vertex]);
    }
  }

  void WriteUVMap(BinaryWriter& body) const {
    body.WriteArray(map_->uvs);
    // The file has room for each texture's width and height, but always holds zeros there.
    body.WriteArray(std::vector<std::int32_t>(2 * map_->textures.size(), 0));
  }

  void WriteFaces(BinaryWriter& body) const {
    for (const FaceIndex face : surface_.Live(Element::Face)) {
      const auto corners = surface_.Corners(face);
      body.Write<std::uint8_t>(corners.size());
      // A corner is a halfedge, and its vertex is the one that it points to. The UV indices below
      // follow the same order of corners, which pairs them with the vertices.
      for (const HalfedgeIndex corner : corners) body.Write(plyIndex_[surface_.Target(corner)]);
      if (!map_) continue;
      body.Write<std::uint8_t>(map_->faceTexture[face]);
      body.Write<std::uint8_t>(corners.size());
      for (const HalfedgeIndex corner : corners) body.Write(map_->uvIndex[corner]);
    }
  }

  const MVSMesh& mesh_;
  // Must stay declared before `plyIndex_`, whose initializer reads it.
  const HalfedgeSurface& surface_;
  const MVSMesh::UVMap* map_;
  const PropertyMap<std::int32_t> types_;
  const PlyCoordinates coordinates_;
  // Indexed by the mesh's own vertex number, hence sized by the stored count and not the live one.
  std::vector<std::uint32_t> plyIndex_;
};

bool writeCompressed(const MVSMesh& mesh, PlyCoordinates coordinates, std::ostream& out) {
  // The PLY is built and compressed in memory, because the length goes ahead of the compressed
  // bytes.
  std::ostringstream ply;
  if (!mesh.WritePly(ply, coordinates)) return false;
  const std::string compressed = gzipCompress(ply.str(), Compression::Fast);
  BinaryWriter writer(out);
  writer.WriteString(compressed);
  // A gzip stream has a header even for empty input, so an empty result can only mean failure.
  return !compressed.empty() && writer.Flush();
}

bool writeStored(const MVSMesh& mesh, PlyCoordinates coordinates, MeshStorage storage,
                 std::ostream& file) {
  if (storage == MeshStorage::Plain) return mesh.WritePly(file, coordinates);
  const bool compress = storage == MeshStorage::CompressedAndEnciphered;
  // Goes straight to the file, ahead of the container and outside it.
  if (compress) file << kCompressedMarker;
  Filtering_OStream container(file);
  const bool written = compress ? writeCompressed(mesh, coordinates, container)
                                : mesh.WritePly(container, coordinates);
  // Flushing pushes out what the container still holds, and its result also reports a stream that
  // failed earlier.
  return written && container.flush();
}

}  // namespace

bool MVSMesh::WritePly(std::ostream& out, PlyCoordinates coordinates) const {
  return PlyMeshWriter(*this, coordinates).Write(out) || fail("Write Ply Failed");
}

bool MVSMesh::Save(const Path& path, PlyCoordinates coordinates, MeshStorage storage) const {
  PartFile part(path);
  OFStream file(part.GetTempPath());
  if (!file) return failToClog("open file ", path, " faild");
  // The file has to be closed before Finish puts it in place, and a failed close counts as a
  // failed write.
  if (!writeStored(*this, coordinates, storage, file) || !file.Close()) return false;
  return part.Finish() || fail("part file finish failed");
}

}  // namespace quiltmere::mvs
