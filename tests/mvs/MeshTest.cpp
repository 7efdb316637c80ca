/*
 * Tests the halfedge mesh: building, copying, cropping, splitting, normals, division into parts,
 * triangulation and saving. Most tests start from a flat square whose texture coordinates are a
 * linear function of position, so a cut at an arbitrary place can be checked without knowing which
 * vertices it made. Areas are measured from above and show both lost surface and faces turned
 * over. The division into parts is compared with a slow reference written here, and a saved file
 * with bytes put together by hand.
 */
#include <deque>
#include <numeric>
#include <random>

#include <Eigen/Geometry>
#include <gmock/gmock.h>

#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/Gzip.h"
#include "mvs/MeshPart.h"
#include "mvs/Triangulation.h"
#include "tests/mvs/FormatReaders.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::mvs {
namespace {

using Eigen::Vector3d;
using test::makeGridMesh;
using testing::HasSubstr;

/// A flat square from the origin, on which (u, v) is (x, y) / 8.
MVSMesh square(int cells, int textures = 1) {
  return makeGridMesh({{0, 0, 0}, {8, 8, 0}}, cells, textures);
}

MVSMesh::UVMap& uvMapOf(MVSMesh& mesh) { return *mesh.FindUVMap("uv_mapping0"); }

// Linear interpolation keeps a linear function, so a vertex made at (2, 6) must have (0.25, 0.75)
// whichever edge it came from. The mesh must be textured throughout, as a part without a texture
// ends the check.
void expectAffineUVs(const MVSMesh& mesh) {
  for (const MeshPart& part : buildMeshParts(mesh)) {
    ASSERT_NE(part.texture, kNoTexture);
    for (std::size_t i = 0; i < part.positions.size(); ++i) {
      EXPECT_LT((part.texCoords[i] - part.positions[i].head<2>().cast<float>() / 8).norm(), 1e-6);
    }
  }
}

/// Signed, as seen from above.
double areaOf(const MVSMesh& mesh) {
  const HalfedgeSurface& surface = mesh.Surface();
  double area = 0;
  for (const FaceIndex face : surface.Live(Element::Face)) {
    const auto [a, b, c] = surface.Vertices(face);
    const Vector3d& first = surface.Point(a);
    const double doubled = (surface.Point(b) - first).cross(surface.Point(c) - first).z();
    // A face turned over fails here instead of quietly reducing the sum. Zero is allowed, since a
    // split at an end point leaves flat triangles.
    EXPECT_GE(doubled, 0);
    area += doubled / 2;
  }
  return area;
}

TEST(Mesh, RefusesRepeatedAndNonManifoldFaces) {
  test::LogCapture log;
  MVSMesh mesh;
  for (int i = 0; i < 4; ++i) mesh.AddVertex(Vector3d::Constant(i));
  MVSMesh::SeenFaces seen;
  EXPECT_EQ(mesh.AddFace(2, 0, 1, seen), 0);
  // The same three vertices in the opposite order count as a repeat. This and the face with a
  // doubled vertex are refused without a message.
  EXPECT_EQ(mesh.AddFace(2, 1, 0, seen), -1);
  EXPECT_EQ(mesh.AddFace(3, 3, 1, seen), -1);
  EXPECT_EQ(log.Take(), "");
  // Its edge from 0 to 1 is already taken in that direction by the first face, whose edges run 2
  // to 0, 0 to 1 and 1 to 2.
  EXPECT_EQ(mesh.AddFace(0, 1, 3, seen), -1);
  // The edge from 1 to 0 is still free; vertex 99 does not exist.
  EXPECT_EQ(mesh.AddFace(1, 0, 99), -1);
  EXPECT_THAT(log.Take(), HasSubstr("Add Face Failed"));
}

TEST(Mesh, CopiesAndMovesKeepWorkingApart) {
  MVSMesh original = square(2);
  original.name = L"original";
  original.AddVertexNormalProperty()[0] = {1, 2, 3};
  // A second map under a name already in use is refused with null.
  EXPECT_EQ(original.AddUVMap("uv_mapping0"), nullptr);

  MVSMesh copy = original;
  // Changed after the copy was made. If the two shared their maps, the texture check at the end
  // would find a face without one.
  uvMapOf(original).faceTexture[0] = kNoTexture;
  original.Clear();
  EXPECT_TRUE(original.IsEmpty() && !original.FindVertexNormalProperty());
  MVSMesh moved = std::move(copy);
  // The name does not travel with a copy, so the mesh moved out of it has none either.
  EXPECT_EQ(moved.name, L"");
  // Asking for the normals again gives the existing property with its values, not a fresh one.
  EXPECT_EQ(moved.AddVertexNormalProperty()[0], Eigen::Vector3f(1, 2, 3));
  // Cropping makes new vertices, so it needs properties that still grow with the mesh they now
  // belong to.
  ASSERT_TRUE(moved.CropByPlane(1, 1, 0, -7));
  expectAffineUVs(moved);
}

TEST(MeshCrop, KeepsTheAreaInsideAndItsUVs) {
  // Cells are 8 / 7 wide, so no side of the box falls on a grid line and the crop has to cut
  // through faces.
  MVSMesh mesh = square(7, 3);
  ASSERT_TRUE(mesh.CropToBox({{0.3, 1.7, -1}, {5.3, 7.7, 1}}));
  // (5.3 - 0.3) * (7.7 - 1.7) = 30.
  EXPECT_NEAR(areaOf(mesh), 30, 1e-12);
  EXPECT_EQ(mesh.BoundingBox().min, Vector3d(0.3, 1.7, 0));
  EXPECT_EQ(mesh.BoundingBox().max, Vector3d(5.3, 7.7, 0));
  expectAffineUVs(mesh);
}

TEST(MeshCrop, LeavesNothingOfFacesInASideOrOfAnInvalidBox) {
  // The first box has its top at z = 0, in the very plane of the square. The second has its
  // largest x below its smallest, and the third holds a NaN. Cropping to nothing counts as success
  // and keeps the texture map, now without faces.
  for (const Vector3d& max : {Vector3d(9, 9, 0), Vector3d(-2, 9, 9), Vector3d(NAN, 9, 9)}) {
    MVSMesh mesh = square(2);
    EXPECT_TRUE(mesh.CropToBox({{-1, -1, -1}, max}));
    EXPECT_TRUE(mesh.IsEmpty() && mesh.FindTexturedUVMap());
  }
  MVSMesh busy = square(2);
  // The crop fails when the mesh already has a vertex property of this name.
  busy.AddProperty(Element::Vertex, "v:crop_side", 0, SplitPolicy::Default);
  EXPECT_FALSE(busy.CropToBox({{1, 1, -1}, {2, 2, 1}}));
}

TEST(MeshSplit, GivesEachSideOfAnEdgeItsUVsEvenAtAnEndPoint) {
  // Both ends of the diagonal are tried besides a point inside it; there one of the two pieces has
  // no length.
  for (const double at : {8.0, 2.0, 0.0}) {
    for (const bool seam : {false, true}) {
      MVSMesh mesh = square(1);
      auto& map = uvMapOf(mesh);
      const HalfedgeSurface& surface = mesh.Surface();
      const HalfedgeIndex diagonal = surface.Corners(0)[0];
      if (seam) {
        // Gives one side of the diagonal its own entry for the corner at (0, 0). The coordinates
        // are the same, but the differing index makes the edge a seam.
        map.uvs.emplace_back(0, 0);
        map.uvIndex[diagonal] = 4;
      }
      const HalfedgeIndex forward = mesh.SplitEdge(diagonal, {at, at, 0});
      // The new vertex gives the face on either side of the edge a fourth corner. One cut on each
      // side turns them back into triangles.
      mesh.SplitFace(forward, surface.Next(diagonal));
      mesh.SplitFace(surface.Opposite(diagonal), surface.Next(surface.Opposite(forward)));
      // Without a seam the two sides share one new entry, 4 + 1 = 5. With it there are five to
      // begin with, and each side adds its own, 5 + 2 = 7.
      EXPECT_EQ(map.uvs.size(), seam ? 7U : 5U);
      expectAffineUVs(mesh);
    }
  }
}

TEST(MeshSplit, CarriesVertexValuesByTheirPolicy) {
  // The diagonal runs from vertex 3, at (8, 8), to vertex 0.
  const struct {
    SplitPolicy policy;
    double at;
    float value, precision;
  } cases[] = {{SplitPolicy::Interpolate, 2, 15, 1},
               {SplitPolicy::CopyAtEnds, 2, -1, 1},
               {SplitPolicy::CopyAtEnds, 8, 30, 5},
               {SplitPolicy::CopyAtEnds, 0, 10, 1},
               {SplitPolicy::Default, 8, -1, 5}};
  for (const auto& c : cases) {
    MVSMesh mesh = square(1);
    const auto values = mesh.AddProperty(Element::Vertex, "v:test", -1.0F, c.policy).first;
    values[0] = 10;
    values[3] = 30;
    mesh.vertexPrecision = {{0, 1}, {3, 5}};
    mesh.SplitEdge(mesh.Surface().Corners(0)[0], {c.at, c.at, 0});
    // Vertex 4 is the new one. At 2, a quarter of the way from vertex 0, interpolation gives 10 +
    // 20 / 4 = 15. CopyAtEnds takes an end's value at 0 or 8 and the property's default of -1
    // between them, while Default gives -1 even at an end.
    EXPECT_EQ(values[4], c.value);
    // The precision follows no policy and is not blended: at 2 it is the 1 of vertex 0, where
    // interpolation would give 2.
    EXPECT_EQ(mesh.vertexPrecision.at(4), c.precision);
  }
}

TEST(MeshNormals, WeighFacesByAreaOrAlike) {
  MVSMesh mesh;
  for (const Vector3d& point : {Vector3d(0, 0, 0), {1, 0, 0}, {0, 4, 0}, {0, 0, 3}, {9, 9, 9}}) {
    mesh.AddVertex(point);
  }
  // The cross products of the two faces are (0, 0, 4) and (0, 3, 0). Weighed by area, vertices 0
  // and 1 get (0, 3, 4) / 5 = (0, 0.6, 0.8).
  mesh.AddFace(0, 1, 2);
  mesh.AddFace(1, 0, 3);
  const auto normals = mesh.AddVertexNormalProperty();
  mesh.ComputeVertexNormals(normals, Smoothing::None);
  EXPECT_TRUE(normals[0].isApprox(Eigen::Vector3f(0, 0.6, 0.8)));
  // The version for a single vertex weighs the faces alike, so the sum is (0, 1, 1).
  EXPECT_TRUE(mesh.ComputeVertexNormal(0).isApprox(Vector3d(0, 1, 1).normalized()));
  mesh.ComputeVertexNormals(normals, Smoothing::OnePass);
  // One pass adds the neighbours' normals to the vertex's own: (0, 0, 1) + 2 * (0, 0.6, 0.8) = (0,
  // 1.2, 2.6).
  EXPECT_TRUE(normals[2].isApprox(Eigen::Vector3f(0, 1.2, 2.6).normalized()));
  // Vertex 4 belongs to no face; its normal stays zero and does not become NaN through a division
  // by its length.
  EXPECT_TRUE(normals[4].isZero());
}

TEST(MeshNormals, DoNotDependOnTheThreads) {
  MVSMesh mesh = square(150);
  const std::vector<VertexIndex> vertices = mesh.Surface().Live(Element::Vertex);
  for (const VertexIndex v : vertices) {
    mesh.SetPoint(v, mesh.Surface().Point(v) + Vector3d(0, 0, std::sin(v)));
  }
  // Copied after the points were moved, so that both meshes have the same shape.
  MVSMesh nested = mesh;
  const auto normals = mesh.AddVertexNormalProperty();
  const auto onOneThread = nested.AddVertexNormalProperty();
  mesh.ComputeVertexNormals(normals, Smoothing::OnePass);
#pragma omp parallel num_threads(2)
#pragma omp single
  // Called from inside a parallel region, where an inner region gets one thread unless nesting is
  // turned on.
  nested.ComputeVertexNormals(onOneThread, Smoothing::OnePass);
  for (const VertexIndex v : vertices) {
    // Compared exactly: float sums depend on their order, so adding up in the order in which
    // threads finish would show here.
    ASSERT_EQ(normals[v], onOneThread[v]);
    ASSERT_NEAR(normals[v].norm(), 1, 1e-6);
  }
}

/// The halving by its definition: the centroids of each piece found anew, the median chosen among
/// the triangles' numbers, and each half copied out of its piece.
std::vector<MeshPart> splitByDefinition(const std::vector<MeshPart>& parts, std::size_t largest) {
  // The largest size must be at least 3. A single triangle has three vertices and cannot be
  // halved, so a smaller limit would never be met.
  std::vector<MeshPart> pieces;
  std::deque<MeshPart> waiting;
  for (const MeshPart& part : parts) {
    // The queue gives the pieces breadth first, and it empties before the next part enters, so the
    // pieces of one part stay together.
    for (waiting.push_back(part); !waiting.empty(); waiting.pop_front()) {
      // Stays valid while the halves are appended below, because adding at the end of a deque does
      // not move its elements. The piece is removed after the loop body, also when that ends
      // early.
      const MeshPart& piece = waiting.front();
      if (piece.positions.size() <= largest) {
        pieces.push_back(piece);
        continue;
      }
      std::vector<Vector3d> centroids;
      BoundingBox3D box;
      for (std::size_t i = 0; i < piece.triangles.size(); i += 3) {
        Vector3d sum = Vector3d::Zero();
        for (std::size_t k = 0; k < 3; ++k) sum += piece.positions[piece.triangles[i + k]];
        centroids.push_back(sum / 3);
        box.Extend(centroids.back());
      }
      // The longest side of the box around the centroids, not around the vertices; a tie goes to
      // the first axis.
      int axis = 0;
      (box.max - box.min).maxCoeff(&axis);
      std::vector<std::uint32_t> order(centroids.size());
      std::iota(order.begin(), order.end(), 0);
      const auto median = order.begin() + order.size() / 2;
      // Equal centroids may land on either side of the median, as nth_element leaves them. The
      // expected pieces therefore hold only for code that starts from the same order and compares
      // in the same way.
      std::nth_element(order.begin(), median, order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return centroids[a][axis] < centroids[b][axis];
      });
      // With an odd number the second half gets one more: five triangles become two and three.
      for (const auto& [first, last] : {std::pair(order.begin(), median), {median, order.end()}}) {
        MeshPart& half = waiting.emplace_back();
        half.texture = piece.texture;
        std::map<std::uint32_t, std::uint32_t> newIndex;
        for (auto triangle = first; triangle != last; ++triangle) {
          for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t index = piece.triangles[3 * *triangle + k];
            // Vertices are numbered in the order of their first use, the next number being the
            // size before the vertex is added. A vertex used by both halves is copied into each,
            // and one that no triangle uses is dropped.
            const auto [found, isNew] = newIndex.emplace(index, half.positions.size());
            if (isNew) {
              half.meshVertices.push_back(piece.meshVertices[index]);
              half.positions.push_back(piece.positions[index]);
              if (!piece.texCoords.empty()) half.texCoords.push_back(piece.texCoords[index]);
            }
            half.triangles.push_back(found->second);
          }
        }
      }
    }
  }
  return pieces;
}

TEST(MeshPart, SplitsIntoTheHalvesAtEachMedianOfItsPieces) {
  constexpr std::size_t kLargestPiece = 300;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-1000, 1000);
  std::vector<MeshPart> parts(3);
  for (std::size_t p = 0; p < parts.size(); ++p) {
    MeshPart& part = parts[p];
    part.texture = p == 2 ? kNoTexture : static_cast<std::int32_t>(p);
    // The last is small enough to stay whole; a coarse grid of coordinates brings ties.
    const std::size_t vertices = p == 2 ? kLargestPiece : 5000;
    for (std::size_t v = 0; v < vertices; ++v) {
      part.meshVertices.push_back(static_cast<VertexIndex>(v));
      // The first coordinate is rounded to whole numbers from -20 to 20, which brings the ties.
      // The three ranges differ widely, so the longest axis can change as the pieces shrink.
      part.positions.emplace_back(std::round(coordinate(random) / 50), coordinate(random),
                                  coordinate(random) / 1000);
      if (part.texture != kNoTexture) part.texCoords.emplace_back(v % 7 / 7.0F, v % 11 / 11.0F);
    }
    // Three indices for a triangle, so there are as many triangles as vertices. They join random
    // vertices, so neighbours in space share few of them.
    for (std::size_t t = 0; t < 3 * vertices; ++t) {
      part.triangles.push_back(static_cast<std::uint32_t>(random() % vertices));
    }
  }
  const auto isTooLarge = [](const MeshPart& part) {
    return part.positions.size() > kLargestPiece;
  };
  const std::vector<MeshPart> expected = splitByDefinition(parts, kLargestPiece);
  // Makes sure that the parts were really divided many times, or the comparison would say little.
  EXPECT_GT(expected.size(), 40U);
  const struct {
    const char* judge;
    // Both ways of stating the limit must give the same pieces in the same order, with equal
    // values and numbering.
    std::vector<MeshPart> pieces;
  } cases[] = {{"a test of each piece", splitParts(parts, isTooLarge)},
               {"a largest number of vertices", splitParts(parts, kLargestPiece)}};
  for (const auto& c : cases) {
    ASSERT_EQ(c.pieces.size(), expected.size()) << c.judge;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(c.pieces[i].texture, expected[i].texture) << c.judge << i;
      EXPECT_EQ(c.pieces[i].meshVertices, expected[i].meshVertices) << c.judge << i;
      EXPECT_EQ(c.pieces[i].positions, expected[i].positions) << c.judge << i;
      EXPECT_EQ(c.pieces[i].texCoords, expected[i].texCoords) << c.judge << i;
      EXPECT_EQ(c.pieces[i].triangles, expected[i].triangles) << c.judge << i;
    }
  }
}

TEST(Triangulation, CoversExactlyThePolygon) {
  using Ring = std::vector<Eigen::Vector2d>;
  const Ring big{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // The cases are a triangle, a square, a quadrilateral with an inward corner, an L with a
  // repeated point, and the square with two holes, 100 - 4 - 3 = 93.
  const struct {
    std::vector<Ring> rings;
    double area;
  } cases[] = {{{{{0, 0}, {4, 0}, {0, 3}}}, 6},
               {{big}, 100},
               {{{{0, 0}, {4, 0}, {1, 1}, {0, 4}}}, 4},
               {{{{0, 0}, {2, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}, 3},
               {{big, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {{5, 5}, {5, 8}, {7, 5}}}, 93}};
  for (const auto& c : cases) {
    // Bit 0 closes the ring by repeating its first point and bit 1 reverses it. Neither may change
    // the area or turn the faces downwards.
    for (const int variant : {0, 1, 2, 3}) {
      core::Polygon3D polygon;
      for (const Ring& flat : c.rings) {
        auto& ring =
            &flat == &c.rings[0] ? polygon.externalRing : polygon.internalRings.emplace_back();
        // Large offsets show a loss of digits, and the slope in z does not count, as areaOf
        // measures the area seen from above.
        for (const auto& p : flat) ring.emplace_back(500000.1 + p.x(), 5e6 + p.y(), p.x() / 4);
        if (variant & 1) ring.push_back(ring.front());
        if (variant & 2) std::reverse(ring.begin(), ring.end());
      }
      MVSMesh mesh;
      triangulatePolygon(polygon, mesh);
      EXPECT_NEAR(areaOf(mesh), c.area, 1e-8) << variant;
    }
  }
}

TEST(Triangulation, CoversAWallAndRefusesWhatIsNoPolygon) {
  test::LogCapture log;
  MVSMesh mesh;
  triangulatePolygon({}, mesh);
  triangulatePolygon({{{0, 0, 0}, {1, 0, 0}, {1, NAN, 0}, {0, 1, 0}}, {}}, mesh);
  // One check for both calls: neither the empty polygon nor the one with a NaN may leave anything
  // in the mesh.
  EXPECT_TRUE(mesh.IsEmpty());
  EXPECT_THAT(log.Text(), HasSubstr("triangulate polygon Failed"));
  triangulatePolygon({{{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0, 1}}, {}}, mesh);
  // Seen from above a wall is a line without area, so a triangulation in x and y would find
  // nothing to cover. For the same reason the faces are counted here and areaOf is not used.
  EXPECT_EQ(mesh.Surface().LiveCount(Element::Face), 2U);
}

TEST(MeshFile, HoldsTheLiveElementsAndTheirValues) {
  test::TempFolder folder;
  MVSMesh mesh = square(1);
  uvMapOf(mesh).faceTexture[1] = kNoTexture;
  mesh.AddProperty(Element::Vertex, "v:type", 7, SplitPolicy::Default);
  mesh.vertexPrecision[3] = 0.5;
  // Keeps the side where x - y is at most 0 and so removes the face with the corner (8, 0). The
  // diagonal lies in the plane, so nothing is cut.
  mesh.CropByPlane(1, -1, 0, 0);
  ASSERT_TRUE(mesh.Save(folder / "a.ply", PlyCoordinates::Float, MeshStorage::Plain));

  // Three of the four vertices are written, but all four texture coordinates: vertices are
  // renumbered without the removed one, while the list of coordinates stays whole.
  std::string expected =
      "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float32 x\n"
      "property float32 y\nproperty float32 z\nproperty float32 precision\nproperty int32 vtype\n"
      "element uv 4\nproperty float32 u\nproperty float32 v\n"
      "element uv_map 1\nproperty int32 w\nproperty int32 h\n"
      "element face 1\nproperty list uint8 uint32 vertex_indices\nproperty uint8 uv_map\n"
      "property list uint8 uint32 uv_indices\nend_header\n";
  const auto append = [&](auto... values) {
    (expected.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
  };
  // The old vertices 0, 2 and 3, which become 0, 1 and 2. The precision is 0 where none was set.
  append(0.F, 0.F, 0.F, 0.F, 7, 0.F, 8.F, 0.F, 0.F, 7, 8.F, 8.F, 0.F, 0.5F, 7);
  append(0.F, 0.F, 1.F, 0.F, 0.F, 1.F, 1.F, 1.F, 0, 0);
  // The remaining face uses the new numbers 0, 2, 1 for its vertices and the unchanged 0, 3, 2 for
  // its coordinates. A face without a texture has 255 as its map.
  append('\3', 0, 2, 1, '\xff', '\3', 0, 3, 2);
  EXPECT_EQ(test::readBytes(folder / "a.ply"), expected);
}

TEST(MeshFile, IsWrappedAsAskedAndSurvivesAFailedSave) {
  test::TempFolder folder;
  test::LogCapture log;
  const Path file = folder / "a.ply";
  // Saves to the same path each time, so the file on disk is the one from the latest call.
  const auto saved = [&](MeshStorage storage) {
    EXPECT_TRUE(square(3, 0).Save(file, PlyCoordinates::Double, storage));
    return test::readBytes(file);
  };
  const std::string plain = saved(MeshStorage::Plain);
  // 3 * 3 cells of two triangles with three corners each make 54.
  EXPECT_EQ(test::readWithAssimp(file, Vector3d::Zero()).corners.size(), 54U);
  EXPECT_EQ(decipher(saved(MeshStorage::Enciphered)), plain);
  const std::string compressed = saved(MeshStorage::CompressedAndEnciphered);
  EXPECT_EQ(compressed.substr(0, 8), "compress");
  const std::string payload = decipher(compressed.substr(8)).value();
  // Inside the marker and the cipher lies a string of gzip data, and that unpacks to the same
  // bytes as the plain form.
  EXPECT_EQ(gzipDecompress(BinaryReader(payload).ReadString(), 4), plain);

  // Set after the good saves, since it holds until the end of the test and would stop them too.
  const test::FileSizeLimit limit(100);
  EXPECT_FALSE(square(9).Save(file, PlyCoordinates::Double, MeshStorage::Enciphered));
  // The failed save must leave the earlier file byte for byte and, as the next check shows, no
  // half-written file beside it.
  EXPECT_EQ(test::readBytes(file), compressed);
  EXPECT_THAT(test::namesIn(folder.Path()), testing::ElementsAre("a.ply"));
}

}  // namespace
}  // namespace quiltmere::mvs
