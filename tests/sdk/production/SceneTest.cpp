/*
 * Checks the scene files that a submission writes for viewers and engines: indexes, root tilesets,
 * scene descriptions and metadata. SceneIndex runs once for each listed format and plays the
 * engine itself, writing sample tiles through the LOD mesh writer while jobs are still going out,
 * since the submission and the engines share one index. The SceneFiles tests submit, parse what
 * was written and compare it with places worked out here from PROJ and plain geometry.
 */
#include <future>

#include <boost/filesystem/operations.hpp>
#include <rapidjson/document.h>

#include "foundation/text/Numbers.h"
#include "mvs/lodmesh/LodMeshWriterFactory.h"
#include "tests/sdk/production/ProductionFixture.h"
#include "tests/support/lod/SampleLodTree.h"

namespace quiltmere::production {
namespace {

rapidjson::Document readJson(const Path& file) {
  rapidjson::Document document;
  // Parse copies the strings it needs into the document, so the temporary bytes may go at the end
  // of this statement.
  if (document.Parse(test::readBytes(file).c_str()).HasParseError()) {
    throw std::runtime_error(file.string() + " is not JSON");
  }
  return document;
}

// One format, with the code of its writer and the path of its index below the output folder.
struct IndexedFormat {
  Type type;
  mvs::LodFormat format;
  const char* index;
};

class SceneIndex : public ProductionFixture, public testing::WithParamInterface<IndexedFormat> {
 protected:
  // Writes one tile as an engine would. The writer learns from "scene_json" which index to enter
  // the tile in; false means that no writer was made or that writing failed.
  bool ProduceTile(const std::wstring& name) const {
    const Type type = GetParam().type;
    const bool geocentric = type == Type::Cesium || type == Type::CesiumGlobal;
    auto settings =
        test::SampleLodTree::Settings(GetParam().format, geocentric ? "EPSG:4978" : "EPSG:32632");
    settings.tileName = name;
    settings.outputPath = output_ / toPath(name);
    settings.options.put("scene_json", (output_ / GetParam().index).string());
    const RefPtr<mvs::LodMeshWriter> writer = createLodMeshWriter(settings, LockType::FileLock);
    const Path folder =
        type == Type::ThreeMX ? output_ / "Data" / toPath(name) : settings.outputPath;
    return writer && test::SampleLodTree(0).Write(*writer, folder, name);
  }

  /// Produces the tile of each job as soon as it appears.
  bool ProduceAsJobsAppear(const std::vector<std::wstring>& names,
                           const std::atomic<bool>& submitting) const {
    std::set<std::wstring> waiting(names.begin(), names.end());
    for (bool more = true; more;) {
      // The flag is read before the queue is listed. A job that arrives just before the flag drops
      // is thus still met, in one last pass after the submission has ended.
      more = submitting;
      std::map<std::wstring, job::Status> ids;
      queue_->GetJobIds(ids, job::kPlanned);
      for (const std::wstring& name : names) {
        const auto isOfTile = [&](const auto& id) { return id.first.find(name) != name.npos; };
        // The erase comes after the search, so a tile is struck off only once its job is there. It
        // returns 0 the next time, which keeps the tile from being produced twice.
        if (std::any_of(ids.begin(), ids.end(), isOfTile) && waiting.erase(name) &&
            !ProduceTile(name))
          return false;
      }
    }
    return waiting.empty();
  }

  bool Lists(const std::wstring& name) const {
    return test::readBytes(output_ / GetParam().index).find(concat(name)) != std::string::npos;
  }
};

// Four submissions in a row: with an engine at work meanwhile, with only the first tile selected,
// with the last tile removed, and over an index that cannot be parsed. The second must leave the
// index the same byte for byte, although most of its tiles may not be submitted again.
TEST_P(SceneIndex, TakesTilesDuringTheSubmissionAndKeepsThemInTheNext) {
  Open();
  const auto production = Add(GetParam().type);
  auto tiles = TilesOf(*production);
  std::vector<std::wstring> names;
  names.reserve(tiles.size());
  for (const auto& tile : tiles) names.push_back(tile->GetName());

  std::atomic<bool> submitting{true};
  auto engine =
      std::async(std::launch::async, [&] { return ProduceAsJobsAppear(names, submitting); });
  // EXPECT rather than ASSERT: leaving the test here would keep the flag up, and the destructor of
  // the future would wait for the engine's thread for ever.
  EXPECT_TRUE(production->SubmitProductionJob());
  submitting = false;
  ASSERT_TRUE(engine.get()) << log_.Text();
  const std::string complete = test::readBytes(output_ / GetParam().index);

  for (const auto& tile : tiles) tile->SetSelectedToSubmit(tile == tiles[0]);
  ASSERT_TRUE(production->SubmitProductionJob());
  EXPECT_EQ(test::readBytes(output_ / GetParam().index), complete);

  tiles.pop_back();
  production->SetTiles(tiles);
  ASSERT_TRUE(production->SubmitProductionJob());
  for (const auto& name : names) EXPECT_EQ(Lists(name), name != names.back());

  test::writeBytes(output_ / GetParam().index, "{damaged");
  ASSERT_TRUE(production->SubmitProductionJob());
  EXPECT_TRUE(ProduceTile(names[0]));
  EXPECT_TRUE(Lists(names[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SceneIndex,
    testing::Values(IndexedFormat{Type::Cesium, mvs::LodFormat::Cesium, "3dtiles.json"},
                    IndexedFormat{Type::CesiumGlobal, mvs::LodFormat::GlobalCesium, "tileset.json"},
                    IndexedFormat{Type::S3M, mvs::LodFormat::S3M, "3dtiles.scp"},
                    IndexedFormat{Type::ThreeMX, mvs::LodFormat::ThreeMX, "Data/Production.3mxb"}));

using SceneFiles = ProductionFixture;

TEST_F(SceneFiles, AFreshRootTilesetHoldsItsSphereAsStrings) {
  Open();
  const auto production = Add(Type::Cesium);
  const sdk::BoundingBox3D box{{500000, 4985000, 290}, {500030, 4985040, 410}};
  // All tiles get one box, so that the extent of the scene is known exactly.
  for (const auto& tile : R().GetTiles()) tile->tileBox = box;
  const SmartPtr<sdk::CesiumProductionOption> option = sdk::CesiumProductionOption::Create();
  production->SetProductionOption(option.get());
  option->SetGetGeometryErrorFactor(2.5);
  ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();

  // The sphere through the corners of the box around the tile's corners, in ECEF.
  sdk::BoundingBox3D inEcef;
  // Edges along easting and northing are oblique in ECEF, so the corners are transformed one by
  // one and a new box is drawn around them.
  for (const Eigen::Vector3d& corner : box.GetCorners()) {
    inEcef.Extend(transformByProj("EPSG:32632", "EPSG:4978", corner));
  }
  const Eigen::Vector3d centre = inEcef.GetCenter();
  const double radius = (inEcef.max - inEcef.min).norm() / 2;
  const auto tileset = readJson(output_ / "3dtiles.json");
  // A text that is no number becomes NAN, with which EXPECT_NEAR fails.
  const auto number = [](const rapidjson::Value& text) {
    EXPECT_TRUE(text.IsString());
    return text.IsString() ? parseNumber<double>(text.GetString()).value_or(NAN) : NAN;
  };
  EXPECT_STREQ(tileset["asset"]["version"].GetString(), "1.0");
  EXPECT_STREQ(tileset["refine"].GetString(), "REPLACE");
  const auto& sphere = tileset["root"]["boundingVolume"]["sphere"];
  ASSERT_EQ(sphere.Size(), 4U);
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(number(sphere[axis]), centre[axis], 1e-6);
  EXPECT_NEAR(number(sphere[3]), radius, 1e-6);
  EXPECT_NEAR(number(tileset["geometricError"]), 2.5 * radius, 1e-6);
  EXPECT_NEAR(number(tileset["root"]["geometricError"]), 2.5 * radius, 1e-6);
}

/// The place of a point of the east-north-up frame at (latitude, longitude), from its axes in
/// earth-centred coordinates, as longitude, latitude and height.
Eigen::Vector3d placeOfEnuPoint(double latitude, double longitude, const Eigen::Vector3d& enu) {
  const double phi = latitude * M_PI / 180;
  const double lambda = longitude * M_PI / 180;
  // At latitude 0 and longitude 0 the three axes are (0, 1, 0), (0, 0, 1) and (1, 0, 0).
  const Eigen::Vector3d east(-std::sin(lambda), std::cos(lambda), 0);
  const Eigen::Vector3d north(-std::sin(phi) * std::cos(lambda), -std::sin(phi) * std::sin(lambda),
                              std::cos(phi));
  const Eigen::Vector3d up(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                           std::sin(phi));
  const Eigen::Vector3d origin =
      transformByProj("EPSG:4979", "EPSG:4978", {longitude, latitude, 0});
  return transformByProj("EPSG:4978", "EPSG:4979",
                         origin + enu.x() * east + enu.y() * north + enu.z() * up);
}

TEST_F(SceneFiles, AnS3MSceneIsPlacedAtItsOrigin) {
  Open();
  const auto production = Add(Type::S3M);
  // A position is longitude and latitude in degrees, then height in metres. In the last case an
  // easting of 500000 is the central meridian of UTM zone 32, 9 E, and a northing of 0 is the
  // equator, hence (9, 0, 0).
  const struct {
    const char* system;
    Eigen::Vector3d origin, position;
  } cases[] = {
      {"ENU:45.25,7.5", Eigen::Vector3d::Zero(), {7.5, 45.25, 0}},
      // A client's origin in the frame is where the vertices start.
      {"ENU:45.25,7.5", {12.5, -7.25, 100}, placeOfEnuPoint(45.25, 7.5, {12.5, -7.25, 100})},
      {"EPSG:32632", {500000, 0, 0}, {9, 0, 0}}};
  for (const auto& c : cases) {
    production->SetProductionSrs(c.system);
    production->SetSRSOrigin(c.origin);
    ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();
    const auto scene = readJson(output_ / "3dtiles.scp");
    EXPECT_EQ(scene["crs"].GetString(), concat("wkt:", c.system));
    EXPECT_EQ(scene["version"].GetInt(), 1);
    EXPECT_STREQ(scene["wDescript"]["category"].GetString(), "");
    EXPECT_NEAR(scene["position"]["x"].GetDouble(), c.position.x(), 1e-9);
    EXPECT_NEAR(scene["position"]["y"].GetDouble(), c.position.y(), 1e-9);
    EXPECT_NEAR(scene["position"]["z"].GetDouble(), c.position.z(), 1e-3);
    // The bounds follow the survey, so they are the same in all three cases, whatever the origin.
    EXPECT_NEAR(scene["geoBounds"]["left"].GetDouble(), 6.998, 0.001);
    EXPECT_NEAR(scene["geoBounds"]["top"].GetDouble(), 45.001, 0.001);
  }
  EXPECT_THAT(test::readBytes(output_ / "S3M_JS/index.html"), HasSubstr("url : '../3dtiles.scp'"));
}

TEST_F(SceneFiles, AScenesExtentHoldsThePoleThatItsSurveyCovers) {
  // About 400 by 250 m, its middle 22 m from the South Pole on the meridian of 120 E.
  survey_.latitude = -89.9998;
  // The place is set before Open, as Open adds the survey.
  survey_.longitude = 120;
  Open();
  const auto s3m = Add(Type::S3M);
  const auto i3s = Add(Type::I3S, L"I3S");
  i3s->SetProductionSrs("EPSG:4326");
  ASSERT_TRUE(s3m->SubmitProductionJob()) << log_.Text();
  ASSERT_TRUE(i3s->SubmitProductionJob()) << log_.Text();

  const auto scene = readJson(output_ / "3dtiles.scp");
  // An area around the pole meets all meridians, so its longitudes run from -180 to 180 and its
  // latitudes end at -90.
  EXPECT_EQ(scene["geoBounds"]["bottom"].GetDouble(), -90);
  EXPECT_EQ(scene["geoBounds"]["left"].GetDouble(), -180);
  EXPECT_EQ(scene["geoBounds"]["right"].GetDouble(), 180);
  const auto layer = readJson(toPath(i3s->GetProductionPath()) / "3dSceneLayer.json");
  const auto& extent = layer["store"]["extent"];
  EXPECT_EQ(extent[0].GetDouble(), -180);
  EXPECT_EQ(extent[1].GetDouble(), -90);
  EXPECT_EQ(extent[2].GetDouble(), 180);

  // The viewer looks at the survey, not at the middle of the box of its longitudes.
  const std::string page = test::readBytes(output_ / "S3M_JS/index.html");
  const std::string before = "fromDegrees(";
  const std::size_t start = page.find(before) + before.size();
  // If the text is missing, find returns npos, and adding its 12 characters wraps round to 11; the
  // comparison uses the same wrapped value.
  ASSERT_NE(start, std::string::npos + before.size());
  Eigen::Vector3d centre;
  std::size_t at = start;
  for (int axis = 0; axis < 3; ++axis) {
    const std::size_t end = page.find_first_of(",)", at);
    centre[axis] = parseNumber<double>(page.substr(at, end - at)).value_or(NAN);
    at = page.find_first_not_of(' ', end + 1);
  }
  const Eigen::Vector3d survey =
      transformByProj("EPSG:4979", "EPSG:4978", {survey_.longitude, survey_.latitude, 300});
  // The distance is taken in earth-centred axes, because degrees of longitude shrink to nothing at
  // the pole. There x and y are horizontal, so head<2>() leaves out the height.
  EXPECT_LT((transformByProj("EPSG:4979", "EPSG:4978", centre) - survey).head<2>().norm(), 10)
      << page.substr(start, 60);
}

TEST_F(SceneFiles, ASystemOfSeveralLinesSurvivesIn3MXAndMetadata) {
  Open(Frame::Enu);
  const auto production = Add(Type::ThreeMX);
  // Quotes, a backslash, a line break and a tab all need escaping in JSON, and must come back
  // unchanged from the parser.
  const std::string system = "LOCAL_CS[\"site\\grid\",\n\tUNIT[\"metre\",1]]";
  production->SetProductionSrs(system);
  production->SetSRSOrigin(Eigen::Vector3d(1.5, -2, 1e6));
  ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();

  const auto scene = readJson(output_ / "Production.3mx");
  EXPECT_EQ(scene["layers"][0]["SRS"].GetString(), system);
  EXPECT_EQ(scene["layers"][0]["SRSOrigin"][2].GetDouble(), 1e6);
  EXPECT_THAT(test::readBytes(output_ / "metadata.xml"),
              HasSubstr("<SRSOrigin>1.5,-2,1000000</SRSOrigin>"));
}

TEST_F(SceneFiles, ABlockWithoutASystemDeclaresItsOriginIn3MXAndMetadata) {
  Open(Frame::Enu);
  const auto production = Add(Type::ThreeMX);
  ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();

  const Eigen::Vector3d centre = reconstruction_->GetBoundingBox().GetCenter();
  const auto scene = readJson(output_ / "Production.3mx");
  EXPECT_FALSE(scene["layers"][0].HasMember("SRS"));
  const auto& origin = scene["layers"][0]["SRSOrigin"];
  for (rapidjson::SizeType axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(origin[axis].GetDouble(), centre[axis], 1e-6);
  }
  // The digits between the brackets are cut from the 3MX text as they stand, so that the metadata
  // is held to the very same numbers and not to close ones.
  const std::string layer = test::readBytes(output_ / "Production.3mx");
  const std::size_t start = layer.find('[', layer.find("\"SRSOrigin\"")) + 1;
  EXPECT_THAT(test::readBytes(output_ / "metadata.xml"),
              HasSubstr("<SRSOrigin>" + layer.substr(start, layer.find(']', start) - start) +
                        "</SRSOrigin>"));
}

}  // namespace
}  // namespace quiltmere::production
