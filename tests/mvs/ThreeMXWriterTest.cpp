/*
 * Tests both kinds of 3MX file: the node files of a tile and the production root that lists the
 * tiles. Node tests write a mesh and inspect the header or read the geometry back. Root tests call
 * Merge, which only ends a tree and so adds or replaces one tile entry without writing nodes. They
 * cover replacement, several processes merging at once, and failures that must leave the root's
 * bytes untouched.
 */
#include <list>

#include <boost/filesystem/operations.hpp>

#include "mvs/lodmesh/threemx/ThreeMXFile.h"
#include "tests/mvs/WriterFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileSizeLimit.h"

namespace quiltmere::mvs {
namespace {

using testing::HasSubstr;

class ThreeMXWriter : public WriterFixture {
 protected:
  ThreeMXWriter() : WriterFixture(LodFormat::ThreeMX) { DropReferenceSystems(); }

  bool Merge(const std::wstring& tileName) {
    // The root entry takes its name from the settings, so this must be set before MakeWriter,
    // which gives the writer itself the tile name "Tile".
    settings.tileName = tileName;
    return MakeWriter()->EndTree(&sample.tree);
  }
};

TEST_F(ThreeMXWriter, WritesTheNodeHeader) {
  MVSMesh mesh = test::makeGridMesh({{-12.5, 3, 0}, {12345678, 4, 0.25}}, 1, 1);
  mesh.FindUVMap("uv_mapping0")->faceTexture[1] = kNoTexture;
  const Path file = WriteAlone(mesh, test::makeTextures(1));
  const std::string box = R"("bbMin": [-12.5,3,0],"bbMax": [1.23457e+07,4,0.25],)";

  std::string header = test::headerOf3mxb(file);
  // Buffer sizes depend on compression, so each is masked up to its closing brace. The replacement
  // no longer contains the searched key, so the search can resume at the same place and still
  // ends.
  for (auto at = header.find("\"size\":"); at != header.npos; at = header.find("\"size\":", at)) {
    header.replace(at, header.find('}', at) - at, "SIZE");
  }
  EXPECT_EQ(
      header,
      R"({"version": 1,"nodes":[{"id":"node0",)" + box +
          R"("maxScreenDiameter":1e+30,"children":[],"resources":["geometry0","geometry1"]}],)"
          R"("resources":[{"type":"textureBuffer","format":"jpg","id":"texture0",SIZE},)"
          R"({"type":"geometryBuffer","format":"ctm","id":"geometry0","texture":"texture0",)" +
          box + R"(SIZE},{"type":"geometryBuffer","format":"ctm","id":"geometry1",)" + box +
          "SIZE}]}");
  EXPECT_THAT(writer->FilePairs(), testing::ElementsAre(std::pair(file, tileFolder / "Tile.3mxb")));
}

TEST_F(ThreeMXWriter, SplitsALargeMeshAndKeepsEachTriangleOnce) {
  constexpr int kCells = 270;
  // This gives 271 * 271 = 73441 vertices, more than 16-bit indices can address.
  const MVSMesh mesh = test::makeGridMesh({{0, 0, 0}, {kCells, kCells, 0}}, kCells, 1);
  const auto corners = Read(WriteAlone(mesh, test::makeTextures(1))).corners;
  std::set<std::pair<double, double>> centroids;
  for (std::size_t i = 0; i < corners.size(); i += 3) {
    // The undivided corner sum identifies a triangle with exact whole numbers: the cell at the
    // origin gives (2, 1) and (1, 2). If the total and the distinct count both match, no triangle
    // is lost or doubled.
    const Eigen::Vector3d sum = corners[i] + corners[i + 1] + corners[i + 2];
    centroids.emplace(sum.x(), sum.y());
  }
  EXPECT_EQ(corners.size(), 6U * kCells * kCells);
  EXPECT_EQ(centroids.size(), 2U * kCells * kCells);
}

TEST_F(ThreeMXWriter, RefusesGeometryThatOpenCtmCannotStore) {
  // OpenCTM keeps single-precision values and refuses any that is not finite.
  for (const bool farVertex : {false, true}) {
    MVSMesh mesh = test::makeGridMesh({{0, 0, 0}, {4, 4, 0}}, 2, 1);
    if (farVertex) {
      // 1e39 is finite as a double but exceeds the float maximum of about 3.4e38, so it only
      // becomes infinite when narrowed.
      mesh.SetPoint(0, {1e39, 0, 0});
    } else {
      mesh.FindUVMap("uv_mapping0")->uvs[0].x() = NAN;
    }
    EXPECT_EQ(WriteAlone(mesh, test::makeTextures(1)), "");
    EXPECT_THAT(log.Take(), HasSubstr("OpenCTM failed"));
    EXPECT_FALSE(isFile(tileFolder / "Tile.3mxb"));
  }
}

TEST_F(ThreeMXWriter, EscapesFileNames) {
  ASSERT_TRUE(sample.Write(*MakeWriter(), tileFolder, L"a\"b"));
  EXPECT_EQ(Read(tileFolder / "a\"b.3mxb").links.at(0), "a\"b_0017.3mxb");
}

TEST_F(ThreeMXWriter, ReplacesTheEntryOfATileNamedLikeANumber) {
  EXPECT_EQ(emptyRootFile(), test::readBytes(rootIndex));
  // No node was written, so the box is the centre of the root's own.
  settings.origin = {1500, -1200, 400};
  ASSERT_TRUE(Merge(L"007") && Merge(L"7") && Merge(L"007"));
  const auto entry = [](const std::string& name) {
    return concat(R"({"id":")", name,
                  R"(","bbMin":[20,20,2],"bbMax":[20,20,2],"maxScreenDiameter":0,"children":[")",
                  name, '/', name, R"(.3mxb"],"resources":[]})");
  };
  // "007" and "7" stay separate because ids are compared as text. Merging "007" again drops its
  // old entry and appends the new one, which is why "7" comes first.
  EXPECT_EQ(test::headerOf3mxb(rootIndex), concat(R"({"version":1,"nodes":[)", entry("7"), ',',
                                                  entry("007"), "],\"resources\":[]}\n"));
}

TEST_F(ThreeMXWriter, LosesNoTileAmongSeveralProcesses) {
  // All six processes are created before the first is waited for, so their merges can overlap.
  // Each merge rewrites the shared root, and an unlocked one could overwrite another's entry.
  std::list<test::ChildProcess> processes;
  for (int i = 0; i < 6; ++i) {
    processes.emplace_back([&] {
      const std::wstring name = L"瓦 " + std::to_wstring(i);
      return Merge(name + L'a') && Merge(name + L'b') && Merge(name + L'c') && Merge(name + L'a');
    });
  }
  for (auto& process : processes) EXPECT_TRUE(process.Succeeded());
  const auto links = Read(rootIndex).links;
  // Six processes add three names each; the repeated 'a' replaces its entry instead of adding a
  // nineteenth.
  EXPECT_EQ(links.size(), 18U);
  EXPECT_THAT(links, testing::Contains(Path("瓦 5b/瓦 5b.3mxb")));
}

TEST_F(ThreeMXWriter, LeavesTheRootAsItWasAfterAFailure) {
  ASSERT_TRUE(Merge(L"First"));
  const std::string before = test::readBytes(rootIndex);
  {
    // The root may not grow beyond its present size, so adding a second entry runs out of room.
    const test::FileSizeLimit limit(before.size());
    EXPECT_FALSE(Merge(L"Second"));
  }
  const LodTree empty;
  EXPECT_FALSE(MakeWriter()->EndTree(&empty));
  EXPECT_FALSE(Merge(L".."));
  EXPECT_EQ(test::readBytes(rootIndex), before);

  // The four cases are a wrong first magic byte, a file cut after 40 bytes, a header length of all
  // ones, and a JSON header opening with the wrong bracket. A root that cannot be read must be
  // kept, not replaced by a fresh one.
  for (const std::string& damaged :
       {"4" + before.substr(1), before.substr(0, 40), "3MXBO\xff\xff\xff\xff" + before.substr(9),
        before.substr(0, 9) + '[' + before.substr(10)}) {
    test::writeBytes(rootIndex, damaged);
    log.Take();
    EXPECT_FALSE(Merge(L"Second"));
    EXPECT_THAT(log.Take(), HasSubstr("read production failed"));
    EXPECT_EQ(test::readBytes(rootIndex), damaged);
  }
}

TEST_F(ThreeMXWriter, ANodeFileThatCannotBeOpenedIsAnErrorThatNamesIt) {
  const Path file = tileFolder / "taken.3mxb";
  // A folder already holding the file's name makes opening it for writing fail.
  ASSERT_TRUE(boost::filesystem::create_directories(file));
  EXPECT_FALSE(ThreeMXNodeFile{}.Save(file));
  EXPECT_THAT(log.Take(), testing::AllOf(HasSubstr("[ERROR]"), HasSubstr("open file failed:"),
                                         HasSubstr(file.string())));
}

TEST_F(ThreeMXWriter, MakesNoFolderWithoutAPath) {
  const test::TempFolder working;
  test::ChildProcess process([&] {
    // The working directory belongs to the whole process, so it is changed in a child to leave the
    // other tests alone.
    boost::filesystem::current_path(working.Path());
    settings.outputPath.clear();
    return static_cast<bool>(MakeWriter());
  });
  EXPECT_TRUE(process.Succeeded());
  EXPECT_THAT(test::namesIn(working.Path()), testing::IsEmpty());
}

}  // namespace
}  // namespace quiltmere::mvs
