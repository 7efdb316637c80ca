#include "mvs/MeshPart.h"

#include <algorithm>
#include <deque>
#include <numeric>

namespace quiltmere::mvs {
namespace {

using TriangleNumbers = std::vector<std::uint32_t>;

/// Numbers the corners of face groups. The part vertices made from one mesh vertex form a short
/// chain, which is far quicker to search than a map of all corners.
class PartBuilder {
 public:
  explicit PartBuilder(const MVSMesh& mesh)
      : surface_(mesh.Surface()),
        map_(mesh.FindTexturedUVMap()),
        chainStart_(surface_.StoredCount(Element::Vertex), kNoElement) {}

  MeshPart Build(const FaceGroup& group) {
    MeshPart part;
    part.texture = group.texture;
    part.triangles.reserve(3 * group.faces.size());
    for (const FaceIndex face : group.faces) {
      for (const HalfedgeIndex corner : surface_.Corners(face)) {
        part.triangles.push_back(IndexOf(corner, part));
      }
    }
    for (const VertexIndex vertex : part.meshVertices) chainStart_[vertex] = kNoElement;
    links_.clear();
    return part;
  }

 private:
  struct Link {
    std::int32_t uvIndex;
    std::uint32_t next;
  };

  std::uint32_t IndexOf(HalfedgeIndex corner, MeshPart& part) {
    const bool textured = part.texture != kNoTexture;
    const VertexIndex vertex = surface_.Target(corner);
    const std::int32_t uvIndex = textured ? map_->uvIndex[corner] : kNoUV;
    for (std::uint32_t i = chainStart_[vertex]; i != kNoElement; i = links_[i].next) {
      if (links_[i].uvIndex == uvIndex) return i;
    }
    links_.push_back({uvIndex, chainStart_[vertex]});
    part.meshVertices.push_back(vertex);
    part.positions.push_back(surface_.Point(vertex));
    if (textured) part.texCoords.push_back(map_->UV(uvIndex));
    return chainStart_[vertex] = links_.size() - 1;
  }

  const HalfedgeSurface& surface_;
  const MVSMesh::UVMap* map_;
  std::vector<std::uint32_t> chainStart_;
  std::vector<Link> links_;
};

MeshPart extractTriangles(const MeshPart& whole, const TriangleNumbers& triangles) {
  MeshPart piece;
  piece.texture = whole.texture;
  // The vertices are numbered first, so that their values are copied once into lists of the size
  // they need.
  std::vector<std::uint32_t> newIndex(whole.positions.size(), kNoElement);
  std::vector<std::uint32_t> used;
  piece.triangles.reserve(3 * triangles.size());
  for (const std::size_t triangle : triangles) {
    for (int corner = 0; corner < 3; ++corner) {
      const std::uint32_t index = whole.triangles[3 * triangle + corner];
      if (newIndex[index] == kNoElement) {
        newIndex[index] = static_cast<std::uint32_t>(used.size());
        used.push_back(index);
      }
      piece.triangles.push_back(newIndex[index]);
    }
  }
  piece.meshVertices.reserve(used.size());
  piece.positions.reserve(used.size());
  for (const std::uint32_t index : used) {
    piece.meshVertices.push_back(whole.meshVertices[index]);
    piece.positions.push_back(whole.positions[index]);
  }
  if (!whole.texCoords.empty()) {
    piece.texCoords.reserve(used.size());
    for (const std::uint32_t index : used) piece.texCoords.push_back(whole.texCoords[index]);
  }
  return piece;
}

/// A part on its way to be split, with the centroids of its triangles, which do not change as it
/// is halved.
struct SplitPiece {
  MeshPart part;
  std::vector<Eigen::Vector3d> centroids;
};

SplitPiece withCentroids(MeshPart part) {
  std::vector<Eigen::Vector3d> centroids(part.triangles.size() / 3);
  for (std::size_t i = 0; i < centroids.size(); ++i) {
    const std::uint32_t* corner = &part.triangles[3 * i];
    centroids[i] =
        (part.positions[corner[0]] + part.positions[corner[1]] + part.positions[corner[2]]) / 3;
  }
  return {std::move(part), std::move(centroids)};
}

SplitPiece extractPiece(const SplitPiece& whole, const TriangleNumbers& triangles) {
  SplitPiece piece{extractTriangles(whole.part, triangles), {}};
  piece.centroids.reserve(triangles.size());
  for (const std::uint32_t triangle : triangles)
    piece.centroids.push_back(whole.centroids[triangle]);
  return piece;
}

/// Along the longest side of the centroids' box. The coordinates to compare lie beside their
/// triangles' numbers, so that the selection reads memory in order.
std::array<TriangleNumbers, 2> halveAtMedian(const std::vector<Eigen::Vector3d>& centroids) {
  BoundingBox3D box;
  for (const Eigen::Vector3d& centroid : centroids) box.Extend(centroid);
  int axis = 0;
  (box.max - box.min).maxCoeff(&axis);

  std::vector<std::pair<double, std::uint32_t>> order(centroids.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = {centroids[i][axis], i};
  const auto median = order.begin() + static_cast<std::ptrdiff_t>(order.size() / 2);
  std::nth_element(order.begin(), median, order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::array<TriangleNumbers, 2> halves;
  halves[0].reserve(order.size() / 2);
  halves[1].reserve(order.size() - order.size() / 2);
  for (auto i = order.begin(); i != order.end(); ++i)
    halves[i < median ? 0 : 1].push_back(i->second);
  return halves;
}

}  // namespace

std::vector<FaceGroup> groupFacesByTexture(const MVSMesh& mesh) {
  std::vector<FaceIndex> faces = mesh.Surface().Live(Element::Face);
  const MVSMesh::UVMap* map = mesh.FindTexturedUVMap();
  if (!map) return {{kNoTexture, std::move(faces)}};

  const auto textureCount = static_cast<std::int32_t>(map->textures.size());
  std::vector<FaceGroup> groups(textureCount + 1);
  for (std::int32_t texture = 0; texture < textureCount; ++texture) {
    groups[texture].texture = texture;
  }
  for (const FaceIndex face : faces) {
    const std::int32_t texture = map->faceTexture[face];
    if (texture == kNoTexture) groups.back().faces.push_back(face);
    if (texture >= 0 && texture < textureCount) groups[texture].faces.push_back(face);
  }
  return groups;
}

BoundingBox3D MeshPart::BoundingBox() const {
  BoundingBox3D box;
  for (const Eigen::Vector3d& position : positions) box.Extend(position);
  return box;
}

std::vector<MeshPart> buildMeshParts(const MVSMesh& mesh) {
  PartBuilder builder(mesh);
  std::vector<MeshPart> parts;
  for (const FaceGroup& group : groupFacesByTexture(mesh)) {
    if (!group.faces.empty()) parts.push_back(builder.Build(group));
  }
  return parts;
}

std::vector<MeshPart> splitParts(std::vector<MeshPart> parts,
                                 const std::function<bool(const MeshPart&)>& needsSplit) {
  std::vector<MeshPart> pieces;
  std::deque<SplitPiece> waiting;
  for (MeshPart& part : parts) {
    if (!needsSplit(part)) {
      pieces.push_back(std::move(part));
      continue;
    }
    for (waiting.push_back(withCentroids(std::move(part))); !waiting.empty(); waiting.pop_front()) {
      SplitPiece& piece = waiting.front();
      if (!needsSplit(piece.part)) {
        pieces.push_back(std::move(piece.part));
        continue;
      }
      for (const TriangleNumbers& half : halveAtMedian(piece.centroids)) {
        waiting.push_back(extractPiece(piece, half));
      }
    }
  }
  return pieces;
}

}  // namespace quiltmere::mvs
