#include "master/reconstruction/TilesPly.h"

#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "mvs/MVSMesh.h"

namespace quiltmere::master {
namespace {

/// The vertices as indices into `GetCorners`, and the triangles over them, facing outwards.
constexpr int kCorners[] = {0b000, 0b100, 0b110, 0b010, 0b011, 0b001, 0b101, 0b111};
constexpr mvs::VertexIndex kTriangles[][3] = {{0, 3, 2}, {0, 2, 1}, {4, 5, 6}, {4, 6, 7},
                                              {0, 1, 6}, {0, 6, 5}, {1, 2, 7}, {1, 7, 6},
                                              {2, 3, 7}, {3, 4, 7}, {0, 5, 3}, {5, 4, 3}};

void addBox(mvs::MVSMesh& mesh, const BoundingBox3D& box) {
  const auto first =
      static_cast<mvs::VertexIndex>(mesh.Surface().StoredCount(mvs::Element::Vertex));
  const auto corners = box.GetCorners();
  for (const int corner : kCorners) mesh.AddVertex(corners[corner]);
  for (const auto& [a, b, c] : kTriangles) mesh.AddFace(first + a, first + b, first + c);
}

}  // namespace

bool WriteTilesPly(const TileList& tiles, const Path& folder) {
  if (tiles.IsEmpty()) logWarning("tiles is empty");
  mvs::MVSMesh mesh;
  for (const auto& tile : tiles) addBox(mesh, tile->tileBox);
  return createDirectories(folder) &&
         mesh.Save(folder / "tiles.ply", mvs::PlyCoordinates::Float, mvs::MeshStorage::Plain);
}

}  // namespace quiltmere::master
