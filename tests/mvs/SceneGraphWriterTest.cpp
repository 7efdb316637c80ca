/*
 * Reads written OSGB, FBX and DAE files back through OpenSceneGraph and Assimp, and checks what
 * those libraries find in them. OSGB is tested for its level-of-detail ranges and embedded
 * textures, FBX and DAE for names, placement, normals and materials. Both groups use
 * writeRootLosingAnImage, and they expect opposite results: OSGB still saves the node, while FBX
 * and DAE refuse it.
 */
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <osg/Geometry>
#include <osg/PagedLOD>
#include <osg/Texture2D>
#include <osgDB/ReadFile>

#include "tests/mvs/WriterFixture.h"

namespace quiltmere::mvs {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// Writes the sample's root node, and removes its second image before the node file is saved.
bool writeRootLosingAnImage(LodMeshWriter& writer, test::SampleLodTree& sample,
                            const Path& folder) {
  auto& [root, mesh] = sample.Root();
  if (!writer.BeginNode(root, sample.textures) || !writer.WriteNode(root, &mesh, sample.textures)) {
    return false;
  }
  // The image has to vanish between the two calls: WriteNode needs to succeed first, and EndNode
  // is the step that looks for the image again.
  removeFile(folder / "Tile_0001.jpg");
  return writer.EndNode(root, sample.textures);
}

class OsgbWriter : public WriterFixture {
 protected:
  OsgbWriter() : WriterFixture(LodFormat::OSGB) {}

  osg::ref_ptr<osg::PagedLOD> ReadLod(const char* name) const {
    // The returned ref_ptr takes its own reference before the temporary holding the loaded node is
    // destroyed. The result is null if the file's top node is not a PagedLOD.
    return dynamic_cast<osg::PagedLOD*>(osgDB::readRefNodeFile((tileFolder / name).string()).get());
  }
};

TEST_F(OsgbWriter, EmbedsTexturesAndSwitchesBySize) {
  DropReferenceSystems();
  settings.options.put("NormalRequired", true);
  settings.options.put("Compression", "none");
  sample.Root().mesh = test::makeGridMesh({{1480, -1220, 380}, {1560, -1140, 420}}, 4, 2);
  ASSERT_TRUE(sample.Write(*MakeWriter(), tileFolder));

  const auto root = ReadLod("Tile.osgb");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->getRangeMode(), osg::LOD::PIXEL_SIZE_ON_SCREEN);
  EXPECT_EQ(root->getCenter(), osg::Vec3(1520, -1180, 400));
  // Half the box measures 40, 40 and 20, so the radius is sqrt(1600 + 1600 + 400) = 60. The root's
  // switch size of 120 is twice that, whereas the inner node below switches at four times its
  // radius.
  EXPECT_EQ(root->getRadius(), 60);
  const std::pair<float, float> own{0, 120}, child{120, 1e30F};
  EXPECT_THAT(root->getRangeList(), ElementsAre(own, child, child, child, child));

  const auto inner = ReadLod("Tile_0017_1.osgb");
  EXPECT_FLOAT_EQ(inner->getMaxRange(0), 4 * inner->getRadius());
  for (const auto& lod : {root, inner}) {
    for (int channel = 0; channel < 2; ++channel) {
      auto* geometry = lod->getChild(0)->asGroup()->getChild(channel)->asGeometry();
      EXPECT_TRUE(geometry->getNormalArray());
      auto* texture = dynamic_cast<osg::Texture2D*>(
          geometry->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
      ASSERT_TRUE(texture->getImage() && texture->getImage()->data());
      // Texture 0 is red and texture 1 green at this pixel, so the channel number also proves that
      // the textures were not swapped.
      EXPECT_GT(texture->getImage()->getColor(1U, 1U)[channel], 0.95);
      EXPECT_EQ(texture->getFilter(osg::Texture::MIN_FILTER) == osg::Texture::LINEAR, lod == inner);
    }
  }
}

TEST_F(OsgbWriter, SavesTheNodeEvenWhenAnImageIsGone) {
  writer = MakeWriter();
  EXPECT_TRUE(writeRootLosingAnImage(*writer, sample, tileFolder));
  const std::string logged = log.Text();
  EXPECT_THAT(logged, HasSubstr("file not exists:"));
  EXPECT_THAT(logged, HasSubstr("file missing:"));
  // The surviving Tile_0000.jpg is gone too, since the node file embeds its images.
  EXPECT_THAT(test::namesIn(tileFolder), ElementsAre("Tile.osgb"));
  EXPECT_THAT(writer->WrittenFiles(), ElementsAre(tileFolder / "Tile.osgb"));
}

class PlacedWriter : public FormatFixture {};

INSTANTIATE_TEST_SUITE_P(Formats, PlacedWriter, testing::Values(LodFormat::FBX, LodFormat::DAE));

TEST_P(PlacedWriter, KeepsNamesNormalsTexturesAndTheFillColour) {
  DropReferenceSystems();
  settings.untexturedColor = {255, 0, 51};
  settings.untexturedOpacity = 0.5;
  test::SampleLodTree alone(0);
  alone.Root().mesh = test::makeGridMesh({{10, 20, 5}, {14, 24, 5}}, 4, 2);
  alone.Root().mesh.FindUVMap("uv_mapping0")->faceTexture[0] = kNoTexture;
  writer = MakeWriter();
  ASSERT_TRUE(alone.Write(*writer, tileFolder, L"A & 东"));

  Assimp::Importer importer;
  // Makes Assimp name nodes by the COLLADA name attribute rather than by id, so one set of names
  // serves both formats.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_USE_COLLADA_NAMES, true);
  const aiScene* scene = importer.ReadFile(writer->WrittenFiles().back().string(), 0);
  ASSERT_TRUE(scene) << importer.GetErrorString();
  ASSERT_EQ(scene->mNumMeshes, 3U);
  const aiNode* transform = scene->mRootNode->FindNode("A & 东_Texture_mt");
  ASSERT_TRUE(transform);
  // The mesh is stored around its box centre and the node moves it back: (10+14)/2 = 12 and
  // (20+24)/2 = 22.
  EXPECT_EQ(transform->mTransformation * aiVector3D(), aiVector3D(12, 22, 5));

  const auto meshNamed = [&](const char* name) {
    return scene->mMeshes[transform->FindNode(name)->mMeshes[0]];
  };
  const aiMesh* textured = meshNamed("A & 东_Texture_geom1");
  for (unsigned i = 0; i < textured->mNumVertices; ++i) {
    EXPECT_EQ(textured->mNormals[i], aiVector3D(0, 0, 1));
    // Local vertices run from -2 to 2 over four units, so the corner (2, 2, 0) must have UV (1,
    // 1).
    EXPECT_EQ(textured->mTextureCoords[0][i] * 4.0F, textured->mVertices[i] + aiVector3D(2, 2, 0));
  }
  aiString image;
  scene->mMaterials[textured->mMaterialIndex]->GetTexture(aiTextureType_DIFFUSE, 0, &image);
  EXPECT_STREQ(image.C_Str(), "A & 东_0001.jpg");
  // DAE leaves the image beside the model, while FBX embeds it and removes the loose file.
  EXPECT_EQ(isFile(tileFolder / image.C_Str()), GetParam() == LodFormat::DAE);
  EXPECT_EQ(scene->GetEmbeddedTexture(image.C_Str()) != nullptr, GetParam() == LodFormat::FBX);

  const aiMaterial* fill = scene->mMaterials[meshNamed("A & 东_unTexture2_geom")->mMaterialIndex];
  aiColor3D colour;
  float opacity = 0;
  fill->Get(AI_MATKEY_COLOR_DIFFUSE, colour);
  fill->Get(AI_MATKEY_OPACITY, opacity);
  EXPECT_NEAR(colour.b, 0.2, 1e-6);
  // Opacity is cut to a whole byte: 0.5 * 255 = 127.5 becomes 127.
  EXPECT_NEAR(opacity, 127.0 / 255, 1e-6);
}

TEST_P(PlacedWriter, KeepsEveryBitOfAFarTranslation) {
  DropReferenceSystems();
  // Near this value floats are 0.5 apart, so a float would lose the .0625, which a double holds
  // exactly. The grid reaches one unit either side, which makes this its centre.
  const double far = 5250000.0625;
  const Path file = WriteAlone(test::makeGridMesh({{0, far - 1, 0}, {2, far + 1, 0}}, 1, 0), {});
  const std::string binary(reinterpret_cast<const char*>(&far), sizeof far);
  EXPECT_THAT(test::readBytes(file),
              HasSubstr(GetParam() == LodFormat::FBX ? binary : "5250000.0625"));
}

TEST_P(PlacedWriter, WritesNothingWhenAnImageIsGone) {
  writer = MakeWriter();
  EXPECT_FALSE(writeRootLosingAnImage(*writer, sample, tileFolder));
  EXPECT_THAT(log.Text(), HasSubstr("missing images"));
  EXPECT_THAT(test::namesIn(tileFolder), ElementsAre("Tile_0000.jpg"));
}

}  // namespace
}  // namespace quiltmere::mvs
