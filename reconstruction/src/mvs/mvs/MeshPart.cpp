#include "mvs/MeshPart.h"

#include <algorithm>
#include <deque>
#include <numeric>
#include <optional>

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
    // A part has about as many vertices as the mesh where it is one piece of it, and seldom more.
    const std::size_t vertices = std::min(3 * group.faces.size(), chainStart_.size());
    part.meshVertices.reserve(vertices);
    part.positions.reserve(vertices);
    if (part.texture != kNoTexture) part.texCoords.reserve(vertices);
    links_.reserve(vertices);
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

/// Halves a part into pieces, which are ranges of one list of its triangles until they are taken
/// out: a halving reorders its range in place, so that the pieces that are halved again are never
/// copied, and each range holds its triangles in the order in which a copy of the piece would.
class PartHalver {
 public:
  struct Range {
    std::size_t first;
    std::size_t last;
    /// Of the centroids.
    BoundingBox3D box;
    /// The number of distinct vertices, when it was counted.
    std::optional<std::size_t> vertices;
  };

  PartHalver(MeshPart part, bool countsVertices)
      : part_(std::move(part)),
        triangles_(part_.triangles.size() / 3),
        lastSeen_(countsVertices ? part_.positions.size() : 0, kNotSeen) {
    for (std::uint32_t i = 0; i < triangles_.size(); ++i) {
      const std::uint32_t* corner = &part_.triangles[3 * i];
      const Eigen::Vector3d sum =
          part_.positions[corner[0]] + part_.positions[corner[1]] + part_.positions[corner[2]];
      triangles_[i] = {sum / 3, i};
    }
  }

  /// The range of all triangles, without its vertex count.
  Range All() const { return Measure(0, triangles_.size(), false); }

  MeshPart Extract(const Range& range) const {
    TriangleNumbers numbers;
    numbers.reserve(range.last - range.first);
    for (std::size_t i = range.first; i < range.last; ++i) numbers.push_back(triangles_[i].number);
    return extractTriangles(part_, numbers);
  }

  /// At the median of the centroids along the longest side of their box. The halves come measured,
  /// in one pass over them.
  std::array<Range, 2> Halve(const Range& range) {
    int axis = 0;
    (range.box.max - range.box.min).maxCoeff(&axis);
    const std::size_t middle = range.first + (range.last - range.first) / 2;
    std::nth_element(At(range.first), At(middle), At(range.last),
                     [axis](const Triangle& a, const Triangle& b) {
                       return a.centroid[axis] < b.centroid[axis];
                     });
    const bool counts = !lastSeen_.empty();
    return {Measure(range.first, middle, counts), Measure(middle, range.last, counts)};
  }

 private:
  struct Triangle {
    Eigen::Vector3d centroid;
    std::uint32_t number;
  };

  static constexpr std::uint32_t kNotSeen = 0;

  std::vector<Triangle>::iterator At(std::size_t index) {
    return triangles_.begin() + static_cast<std::ptrdiff_t>(index);
  }

  Range Measure(std::size_t first, std::size_t last, bool countsVertices) const {
    Range range{first, last, {}, {}};
    for (std::size_t i = first; i < last; ++i) range.box.Extend(triangles_[i].centroid);
    if (countsVertices) range.vertices = CountVertices(first, last);
    return range;
  }

  std::size_t CountVertices(std::size_t first, std::size_t last) const {
    ++visit_;
    std::size_t count = 0;
    for (std::size_t i = first; i < last; ++i) {
      for (int corner = 0; corner < 3; ++corner) {
        std::uint32_t& seen = lastSeen_[part_.triangles[3 * triangles_[i].number + corner]];
        count += seen != visit_;
        seen = visit_;
      }
    }
    return count;
  }

  const MeshPart part_;
  std::vector<Triangle> triangles_;
  /// For each vertex, the last count that met it.
  mutable std::vector<std::uint32_t> lastSeen_;
  mutable std::uint32_t visit_ = kNotSeen;
};

/// Halves each part that `needsSplit` refuses, in breadth-first order, until `finish` takes each
/// piece: it gives the piece, or none for one that must be halved again.
template <class Finish>
std::vector<MeshPart> splitEach(std::vector<MeshPart> parts,
                                const std::function<bool(const MeshPart&)>& needsSplit,
                                bool countsVertices, const Finish& finish) {
  std::vector<MeshPart> pieces;
  std::deque<PartHalver::Range> waiting;
  for (MeshPart& part : parts) {
    if (!needsSplit(part)) {
      pieces.push_back(std::move(part));
      continue;
    }
    PartHalver halver(std::move(part), countsVertices);
    for (const auto& half : halver.Halve(halver.All())) waiting.push_back(half);
    for (; !waiting.empty(); waiting.pop_front()) {
      if (auto piece = finish(halver, waiting.front())) {
        pieces.push_back(std::move(*piece));
        continue;
      }
      for (const auto& half : halver.Halve(waiting.front())) waiting.push_back(half);
    }
  }
  return pieces;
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
  return splitEach(std::move(parts), needsSplit, false,
                   [&](const PartHalver& halver, const PartHalver::Range& range) {
                     std::optional<MeshPart> piece = halver.Extract(range);
                     if (needsSplit(*piece)) piece.reset();
                     return piece;
                   });
}

std::vector<MeshPart> splitParts(std::vector<MeshPart> parts, std::size_t maxVertices) {
  return splitEach(
      std::move(parts), [&](const MeshPart& part) { return part.positions.size() > maxVertices; },
      true,
      [&](const PartHalver& halver, const PartHalver::Range& range) -> std::optional<MeshPart> {
        if (*range.vertices > maxVertices) return std::nullopt;
        return halver.Extract(range);
      });
}

}  // namespace quiltmere::mvs
