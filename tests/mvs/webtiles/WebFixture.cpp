/*
 * Sets up a temporary production folder for one web format, writes the sample tree into it and
 * reads it back. The constructor prepares paths, settings and the empty root index, except for
 * I3S, whose index comes from PublishI3SLayer. WriteSample makes the writer last, so that it gets
 * the finished settings. Reading goes through readS3m or through NodeReaders, which is kept
 * between calls.
 */
#include "tests/mvs/webtiles/WebFixture.h"

#include "tests/support/NodeScripts.h"

namespace quiltmere::mvs {
namespace {

Path rootIndexOf(LodFormat format, const test::TempFolder& folder) {
  switch (format) {
    case LodFormat::I3S:
      return folder / "Layer/nodes/root/3dNodeIndexDocument.json";
    case LodFormat::S3M:
      return folder / "3dtiles.scp";
    default:
      return folder / "3dtiles.json";
  }
}

}  // namespace

WebFixture::WebFixture(const WebFormat& format)
    : web(format),
      tileFolder(format.format == LodFormat::I3S ? folder / "Layer" : folder / "Tile"),
      rootIndex(rootIndexOf(format.format, folder)),
      settings(test::SampleLodTree::Settings(format.format, format.outputSRS)) {
  settings.outputPath = folder / "Production";
  if (web.gltfVersion != 2) settings.options.put("GLTF_VERSION", web.gltfVersion);
  if (web.format == LodFormat::S3M) test::writeBytes(rootIndex, R"({"tiles":[]})");
  if (web.format == LodFormat::Cesium || web.format == LodFormat::GlobalCesium) {
    test::writeBytes(rootIndex, R"({"asset":{"version":"1.0"},"geometricError":500,)"
                                R"("root":{"geometricError":500,"refine":"ADD","children":[]}})");
  }
}

RefPtr<LodMeshWriter> WebFixture::MakeWriter() const {
  RefPtr<LodMeshWriter> made = createLodMeshWriter(settings, LockType::FileLock);
  if (made) {
    made->SetOutputFolder(tileFolder);
    made->SetTileName(settings.tileName);
  }
  return made;
}

void WebFixture::PublishI3SLayer() {
  TileLayoutInfo tile;
  tile.Name = settings.tileName;
  tile.BoundingBox = sample.tree.BoundingBox();
  TileOutputs outputs;
  LodMeshWriterSettings scene;
  scene.formatCode = LodFormat::I3S;
  const RefPtr<LodMeshWriter> layer = createLodMeshWriter(scene, LockType::FileLock);
  ASSERT_TRUE(
      layer->WriteScene({tile}, settings.treeSRS, settings.treeSRS, web.outputSRS, outputs));
  ASSERT_TRUE(
      layer->PublishScene(tileFolder, {tile}, settings.treeSRS, settings.treeSRS, web.outputSRS));
  // The scene's writer decides where the tile hangs; the tile's writer learns it through the
  // options TilePath and BBox.
  const TileOutputInfo& output = outputs.at(tile.Name);
  settings.options.put("TilePath", toUTF8(output.NodeId));
  const char* keys[] = {"minx", "miny", "minz", "maxx", "maxy", "maxz"};
  for (int i = 0; i < 6; ++i) {
    // The first three keys take x, y and z of min and the others those of max: i = 4 is maxy, from
    // max[1].
    const auto& corner = i < 3 ? output.ParentBox.min : output.ParentBox.max;
    settings.options.put(std::string("BBox.") + keys[i], corner[i % 3]);
  }
}

bool WebFixture::WriteSample() {
  if (web.format == LodFormat::I3S) PublishI3SLayer();
  writer = MakeWriter();
  return writer && sample.Write(*writer, tileFolder, settings.tileName);
}

std::vector<Path> WebFixture::Roots() const { return {rootIndex}; }

test::LodFileContent WebFixture::Read(const Path& file) {
  if (web.format == LodFormat::S3M) return test::readS3m(file, settings.origin);
  // The readers take in the whole folder at the first call, so files written later are unknown to
  // them until readers_ is reset.
  if (!readers_) readers_.emplace(folder.Path());
  return readers_->Read(file);
}

void WebFixture::ExpectHoldsSample() {
  // Drops what was read before, so that the check sees the files as they are now.
  readers_.reset();
  test::expectHoldsSample(
      Roots(), [&](const Path& file) { return Read(file); }, sample, web.outputSRS);
}

}  // namespace quiltmere::mvs
