// Surveys produced in every mesh format by the stand-in engine and read back by readers that are
// not ours. Beyond a northing of 2^22 m a float steps by half a metre, so vertices stay true only
// when they are stored relative to an origin near the survey, and every file that names that
// origin says which. The places are those where that goes wrong: northings near 5,000,000 m, the
// antimeridian, where a plain difference of longitudes is near 360 degrees, and a client's own
// origin, given with more digits than the files declare.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <rapidjson/document.h>

#include "foundation/text/Numbers.h"
#include "tests/mvs/FormatReaders.h"
#include "tests/mvs/webtiles/WebReaders.h"
#include "tests/sdk/production/ProductionFixture.h"
#include "tests/support/NodeScripts.h"

namespace quiltmere::production {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTolerance = 0.002;
/// Not a multiple of any power of two, so that rounding to half a metre moves the grid's points.
constexpr double kTileSize = 83.3;
/// The engine's surfaces: each node has a grid of 8 by 8 cells, and each level halves the cells.
constexpr int kCellsPerSide = 8;
constexpr int kTrianglesPerNode = 2 * kCellsPerSide * kCellsPerSide;
constexpr std::int32_t kEnginePort = 10401;
constexpr std::chrono::seconds kLongestTile(120);
constexpr std::chrono::milliseconds kPollPeriod(50);

/// How a reader of the format finds the vertices and their origin.
enum class Placement {
  /// "SRSOrigin" in metadata.xml.
  Metadata,
  /// "SRSOrigin" in the layer of Production.3mx.
  ThreeMXLayer,
  /// The longitude and latitude of "position" in 3dtiles.scp.
  S3MPosition,
  /// Absolute coordinates, in the output system or in ECEF.
  Absolute,
  AbsoluteEcef,
};

struct ProducedFormat {
  const char* name;
  Type type;
  /// The extension of the files that hold vertices.
  const char* extension;
  Placement placement;
  /// Of the engine's tree below its root.
  int levelsBelowRoot;
  /// The production's own system; by default the outputs are in the reconstruction's.
  const char* productionSrs = nullptr;
};

/// Where a survey lies, and the system and origin of its outputs.
struct Place {
  const char* name;
  double latitude, longitude;
  /// The production's own system; by default the outputs are in the reconstruction's.
  const char* productionSrs = nullptr;
  /// The client gives an origin of its own near the survey's centre, with digits beyond the tenth
  /// that the files cannot declare: they move it by almost half a unit of the tenth, 4 to 5 mm in
  /// an eight-digit grid or in degrees near the antimeridian.
  bool clientOrigin = false;
  /// Where the submitted tile lies: at the survey's centre, or on the antimeridian.
  bool tileOnTheAntimeridian = false;
  /// The formats produced there; all when empty.
  std::vector<Type> types = {};
  /// The reconstruction's system; by default the UTM zone of the place.
  const char* reconstructionSrs = nullptr;
};

const Place kPlaces[] = {
    {"Turin", 45, 7},
    {"Antimeridian",
     -16.8,
     179.9998,
     "EPSG:4326",
     false,
     true,
     {Type::OSGB, Type::OBJ, Type::ThreeMX, Type::S3M, Type::I3S}},
    {"AntimeridianFromTheClientsOrigin",
     -16.8,
     179.9998,
     "EPSG:4326",
     true,
     true,
     {Type::OSGB, Type::ThreeMX, Type::S3M, Type::I3S}},
    // A reconstruction in degrees, whose region and origin take the short way round.
    {"AntimeridianInDegrees",
     -16.8,
     179.9998,
     nullptr,
     false,
     true,
     {Type::OSGB, Type::OBJ, Type::ThreeMX, Type::S3M},
     "EPSG:4326"},
    // Around a pole a region in degrees spans every longitude.
    {"SouthPoleInDegrees", -89.9998, 120, nullptr, false, false, {Type::OSGB}, "EPSG:4326"},
    // An eight-digit easting: ten significant digits end at the centimetre.
    {"ClientsOriginInAGaussKrugerZone",
     35.2,
     117.3,
     "EPSG:4527",
     true,
     false,
     {Type::OSGB, Type::OBJ, Type::FBX, Type::DAE, Type::ThreeMX, Type::S3M}},
    {"ClientsOriginForGeocentricTiles",
     45,
     7,
     nullptr,
     true,
     false,
     {Type::Cesium, Type::CesiumGlobal}},
};

const ProducedFormat kFormats[] = {
    {"OSGB", Type::OSGB, ".osgb", Placement::Metadata, 2},
    {"OBJ", Type::OBJ, ".obj", Placement::Metadata, 0},
    {"FBX", Type::FBX, ".fbx", Placement::Metadata, 0},
    {"DAE", Type::DAE, ".dae", Placement::Metadata, 0},
    {"ThreeMX", Type::ThreeMX, ".3mxb", Placement::ThreeMXLayer, 2},
    {"S3M", Type::S3M, ".s3mb", Placement::S3MPosition, 2},
    {"I3S", Type::I3S, ".bin", Placement::Absolute, 2},
    {"I3SWebMercator", Type::I3S, ".bin", Placement::Absolute, 2, "EPSG:3857"},
    {"I3SGeographic", Type::I3S, ".bin", Placement::Absolute, 2, "EPSG:4326"},
    {"Cesium", Type::Cesium, ".b3dm", Placement::AbsoluteEcef, 2},
    {"CesiumGlobal", Type::CesiumGlobal, ".b3dm", Placement::AbsoluteEcef, 2}};

struct ProducedCase {
  const Place* place;
  ProducedFormat format;
};

void PrintTo(const ProducedCase& produced, std::ostream* out) {
  *out << produced.place->name << '_' << produced.format.name;
}

/// At a place that names no formats, every format in its own system; elsewhere the place's
/// formats, in the place's system.
std::vector<ProducedCase> producedCases() {
  std::vector<ProducedCase> cases;
  for (const Place& place : kPlaces) {
    const auto& types = place.types;
    for (const ProducedFormat& format : kFormats) {
      if (types.empty() || (!format.productionSrs &&
                            std::find(types.begin(), types.end(), format.type) != types.end())) {
        cases.push_back({&place, format});
      }
    }
  }
  return cases;
}

/// A coordinate near `value`, its digits beyond the tenth 46: ten significant digits miss it by
/// 0.46 of a unit of the tenth.
double withElevenDigits(double value) {
  constexpr int kDeclaredDigits = 10;
  const double unit = std::pow(10.0, std::floor(std::log10(std::abs(value))) + 1 - kDeclaredDigits);
  return (std::floor(value / unit) + 0.46) * unit;
}

/// The UTM zone of a place, as EPSG numbers them.
std::string utmZoneOf(double latitude, double longitude) {
  const int zone = std::min(60, static_cast<int>(std::floor((longitude + 180) / 6)) + 1);
  return concat("EPSG:", latitude < 0 ? 32700 + zone : 32600 + zone);
}

rapidjson::Document readJson(const Path& file) {
  rapidjson::Document document;
  if (document.Parse(test::readBytes(file).c_str()).HasParseError()) {
    throw std::runtime_error(file.string() + " is not JSON");
  }
  return document;
}

Eigen::Vector3d vectorOf(const rapidjson::Value& array) {
  return {array[0].GetDouble(), array[1].GetDouble(), array[2].GetDouble()};
}

/// The model files of a production; the viewers' libraries beside them are left out.
std::vector<Path> filesBelow(const Path& folder, const std::string& extension) {
  std::vector<Path> files;
  for (boost::filesystem::recursive_directory_iterator entry(folder), end; entry != end; ++entry) {
    const std::string name = entry->path().filename().string();
    if (boost::filesystem::is_directory(entry->path()) && (name == "Cesium" || name == "S3M_JS")) {
      entry.disable_recursion_pending();
    } else if (entry->path().extension() == extension &&
               (extension != ".bin" || entry->path().parent_path().filename() == "geometries")) {
      files.push_back(entry->path());
    }
  }
  return files;
}

class ProducedSurvey : public ProductionFixture, public testing::WithParamInterface<ProducedCase> {
 protected:
  ProducedSurvey() {
    survey_.latitude = Here().latitude;
    survey_.longitude = Here().longitude;
  }

  const Place& Here() const { return *GetParam().place; }
  const ProducedFormat& Format() const { return GetParam().format; }
  /// The production's own system, if it has one.
  const char* ProductionSrs() const {
    return Format().productionSrs ? Format().productionSrs : Here().productionSrs;
  }
  /// The reconstruction's system, in which the engine lays its grids.
  std::string ReconSrs() const {
    return Here().reconstructionSrs ? Here().reconstructionSrs
                                    : utmZoneOf(Here().latitude, Here().longitude);
  }
  /// Metres on the ground for each unit of the reconstruction's system along its axes, near the
  /// place; one where the system is in metres.
  Eigen::Vector3d MetresPerUnit() const {
    constexpr double kMetresPerDegree = 111320;
    if (!Here().reconstructionSrs) return Eigen::Vector3d::Ones();
    return {kMetresPerDegree * std::cos(Here().latitude * M_PI / 180), kMetresPerDegree, 1};
  }
  /// A point of the reconstruction's system in earth-centred metres, where distances can be had.
  Eigen::Vector3d InMetres(const Eigen::Vector3d& inRecon) const {
    return transformByProj(ReconSrs().c_str(), "EPSG:4978", inRecon);
  }
  /// The system of the files that declare an origin.
  std::string OutputSrs() const {
    if (Format().placement == Placement::AbsoluteEcef) return "EPSG:4978";
    return ProductionSrs() ? ProductionSrs() : ReconSrs();
  }
  /// The survey's centre, in the reconstruction's system.
  Eigen::Vector3d CentreInRecon() const {
    return transformByProj("EPSG:4326", ReconSrs().c_str(),
                           {Here().longitude, Here().latitude, 300});
  }

  /// Submits one tile of the production and lets the stand-in engine make it.
  void Produce() {
    if (Here().reconstructionSrs) {
      ASSERT_TRUE(R().SetSpatialReference(Here().reconstructionSrs));
    }
    SetTileSize(kTileSize / MetresPerUnit().x());
    production_ = Add(Format().type);
    if (ProductionSrs()) production_->SetProductionSrs(ProductionSrs());
    if (Here().clientOrigin) {
      clientOrigin_ = ProductionSrs()
                          ? transformByProj(ReconSrs().c_str(), ProductionSrs(), CentreInRecon())
                          : CentreInRecon();
      for (double& coordinate : clientOrigin_) coordinate = withElevenDigits(coordinate);
      production_->SetSRSOrigin(clientOrigin_);
    }
    const auto tiles = TilesOf(*production_);
    ASSERT_FALSE(tiles.empty());
    const Eigen::Vector3d inTile =
        Here().tileOnTheAntimeridian
            ? transformByProj("EPSG:4326", ReconSrs().c_str(), {180, Here().latitude, 300})
            : CentreInRecon();
    for (const auto& tile : tiles) {
      const sdk::BoundingBox3D box = tile->GetTileBoundingBox();
      if ((inTile.head<2>().array() >= box.min.head<2>().array()).all() &&
          (inTile.head<2>().array() < box.max.head<2>().array()).all()) {
        tile_ = tile;
      }
    }
    ASSERT_TRUE(tile_) << "no tile holds " << inTile.transpose();
    for (const auto& tile : tiles) tile->SetSelectedToSubmit(tile == tile_);
    ASSERT_TRUE(production_->SubmitProductionJob()) << log_.Text();
    productionFolder_ = toPath(production_->GetProductionPath());

    engine_ = startEngine(QUILTMERE_ENGINE, folder_ / "queue", kEnginePort, folder_ / "engine.log");
    sdk::JobStatus status = sdk::JobStatus::Unknown;
    for (const auto deadline = Clock::now() + kLongestTile; Clock::now() < deadline;) {
      double percent = 0;
      std::vector<sdk::TileJobRunningInfo> infos;
      status = production_->GetProductionJobStatus(percent, infos);
      if (status == sdk::JobStatus::Completed || status == sdk::JobStatus::Failed) break;
      std::this_thread::sleep_for(kPollPeriod);
    }
    ASSERT_EQ(status, sdk::JobStatus::Completed) << test::readBytes(folder_ / "engine.log");
  }

  /// The origin that a reader adds to the stored vertices, from the file that declares it.
  Eigen::Vector3d DeclaredOrigin() const {
    switch (Format().placement) {
      case Placement::Metadata:
        return MetadataOrigin();
      case Placement::ThreeMXLayer: {
        const auto scene = readJson(productionFolder_ / "Production.3mx");
        EXPECT_EQ(scene["layers"][0]["SRS"].GetString(), OutputSrs());
        return vectorOf(scene["layers"][0]["SRSOrigin"]);
      }
      case Placement::S3MPosition: {
        const auto scene = readJson(productionFolder_ / "3dtiles.scp");
        EXPECT_EQ(scene["crs"].GetString(), "wkt:" + OutputSrs());
        const auto& position = scene["position"];
        const Eigen::Vector3d degrees(position["x"].GetDouble(), position["y"].GetDouble(),
                                      position["z"].GetDouble());
        return transformByProj("EPSG:4326", OutputSrs().c_str(), degrees);
      }
      default:
        return Eigen::Vector3d::Zero();
    }
  }

  Eigen::Vector3d MetadataOrigin() const {
    Tree metadata;
    boost::property_tree::read_xml((productionFolder_ / "metadata.xml").string(), metadata);
    EXPECT_EQ(metadata.get<std::string>("ModelMetadata.SRS"), OutputSrs());
    const std::string text = metadata.get<std::string>("ModelMetadata.SRSOrigin");
    Eigen::Vector3d origin;
    std::size_t start = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const std::size_t end = axis < 2 ? text.find(',', start) : text.size();
      const auto coordinate = parseNumber<double>(text.substr(start, end - start));
      if (!coordinate || end == text.npos) throw std::runtime_error("no origin: " + text);
      origin[axis] = *coordinate;
      start = end + 1;
    }
    return origin;
  }

  /// Every corner of every triangle, by the file that holds it, in the output system.
  std::map<Path, std::vector<Eigen::Vector3d>> ReadCorners(const Eigen::Vector3d& origin) const {
    const std::vector<Path> files = filesBelow(productionFolder_, Format().extension);
    EXPECT_FALSE(files.empty());
    std::optional<test::NodeReaders> readers;
    std::map<Path, std::vector<Eigen::Vector3d>> corners;
    for (const Path& file : files) {
      switch (Format().type) {
        case Type::OSGB:
          corners[file] = test::readOsgb(file, origin).corners;
          break;
        case Type::ThreeMX:
          corners[file] = test::read3mxb(file, origin).corners;
          break;
        case Type::S3M:
          corners[file] = test::readS3m(file, origin).corners;
          break;
        case Type::I3S:
        case Type::Cesium:
        case Type::CesiumGlobal:
          if (!readers) readers.emplace(files);
          corners[file] = readers->Read(file).corners;
          break;
        default:
          corners[file] = test::readWithAssimp(file, origin).corners;
      }
    }
    return corners;
  }

  /// All corners, in the reconstruction's system as PROJ puts them.
  std::vector<Eigen::Vector3d> InRecon(
      const std::map<Path, std::vector<Eigen::Vector3d>>& byFile) const {
    std::vector<Eigen::Vector3d> corners;
    for (const auto& [file, inFile] : byFile) {
      for (const Eigen::Vector3d& corner : inFile) {
        corners.push_back(transformByProj(OutputSrs().c_str(), ReconSrs().c_str(), corner));
      }
    }
    return corners;
  }

  /// Each I3S node's sphere holds the node's vertices: in metres in a geographic layer, and in the
  /// layer's own units in any other.
  void ExpectSpheresHoldTheirNodes(
      const std::map<Path, std::vector<Eigen::Vector3d>>& byFile) const {
    const bool inDegrees = OutputSrs() == "EPSG:4326";
    const auto toMetres = [&](const Eigen::Vector3d& point) {
      return inDegrees ? transformByProj("EPSG:4326", "EPSG:4978", point) : point;
    };
    for (const auto& [file, corners] : byFile) {
      const auto node = readJson(file.parent_path().parent_path() / "3dNodeIndexDocument.json");
      const Eigen::Vector3d centre = toMetres(vectorOf(node["mbs"]));
      double farthest = 0;
      for (const Eigen::Vector3d& corner : corners) {
        farthest = std::max(farthest, (toMetres(corner) - centre).norm());
      }
      EXPECT_LE(farthest, node["mbs"][3].GetDouble() + kTolerance) << file;
    }
  }

  /// The engine lays its grids over the tile's box in the reconstruction's system, longitudes the
  /// short way round from it: each vertex of its finest level lies
  /// on a lattice of the box's size over 8 cells, halved for each level.
  void ExpectOnTheTilesGrid(const std::vector<Eigen::Vector3d>& corners) const {
    const sdk::BoundingBox3D box = tile_->GetTileBoundingBox();
    const int cellsPerSide = kCellsPerSide << Format().levelsBelowRoot;
    const Eigen::Vector3d step((box.max - box.min).x() / cellsPerSide,
                               (box.max - box.min).y() / cellsPerSide, HUGE_VAL);
    const Eigen::Vector3d metres = MetresPerUnit();
    double offGrid = 0, outside = 0;
    for (Eigen::Vector3d corner : corners) {
      if (Here().reconstructionSrs) {
        corner.x() += 360 * std::round((box.GetCenter().x() - corner.x()) / 360);
      }
      for (int axis = 0; axis < 2; ++axis) {
        const double cells = (corner[axis] - box.min[axis]) / step[axis];
        offGrid =
            std::max(offGrid, std::abs(cells - std::round(cells)) * step[axis] * metres[axis]);
      }
      for (int axis = 0; axis < 3; ++axis) {
        outside = std::max({outside, (box.min[axis] - corner[axis]) * metres[axis],
                            (corner[axis] - box.max[axis]) * metres[axis]});
      }
    }
    EXPECT_LT(offGrid, kTolerance);
    EXPECT_LT(outside, kTolerance);
  }

  /// The extents of a scene that lies across the antimeridian, and its viewer, hold the survey,
  /// not the whole earth.
  void ExpectTheSceneToLieOnTheSurvey() const {
    constexpr double kSurveyInDegrees = 0.01;
    const auto onTheSurvey = [&](double longitude) {
      return std::abs(std::remainder(longitude - Here().longitude, 360.0)) < kSurveyInDegrees;
    };
    if (Format().type == Type::I3S) {
      const auto layer = readJson(productionFolder_ / "3dSceneLayer.json");
      const auto& extent = layer["store"]["extent"];
      EXPECT_LT(extent[2].GetDouble() - extent[0].GetDouble(), kSurveyInDegrees);
      EXPECT_TRUE(onTheSurvey(extent[0].GetDouble())) << extent[0].GetDouble();
    }
    if (Format().type == Type::S3M) {
      const auto scene = readJson(productionFolder_ / "3dtiles.scp");
      const double west = scene["geoBounds"]["left"].GetDouble();
      EXPECT_LT(scene["geoBounds"]["right"].GetDouble() - west, kSurveyInDegrees);
      EXPECT_TRUE(onTheSurvey(west)) << west;
      const std::string page = test::readBytes(productionFolder_ / "S3M_JS/index.html");
      const std::string before = "fromDegrees(";
      const std::size_t centre = page.find(before);
      ASSERT_NE(centre, std::string::npos);
      const auto longitude = parseNumber<double>(
          page.substr(centre + before.size(), page.find(',', centre) - centre - before.size()));
      EXPECT_TRUE(longitude && onTheSurvey(*longitude)) << page.substr(centre, 60);
    }
  }

  Path productionFolder_;
  SmartPtr<sdk::Production> production_;
  SmartPtr<sdk::Tile> tile_;
  Eigen::Vector3d clientOrigin_ = Eigen::Vector3d::Zero();

 private:
  std::unique_ptr<test::ChildProcess> engine_;
};

INSTANTIATE_TEST_SUITE_P(Places, ProducedSurvey, testing::ValuesIn(producedCases()),
                         [](const auto& info) {
                           return concat(info.param.place->name, '_', info.param.format.name);
                         });

TEST_P(ProducedSurvey, KeepsEveryVertexToTwoMillimetresOnceTheDeclaredOriginIsAdded) {
  const Placement placement = Format().placement;
  if (placement == Placement::Absolute || placement == Placement::AbsoluteEcef) {
    SKIP_WITHOUT_NODE();
  }
  Open();
  ASSERT_NO_FATAL_FAILURE(Produce());

  const Eigen::Vector3d origin = DeclaredOrigin();
  const auto inRecon = [&](const Eigen::Vector3d& point) {
    return transformByProj(OutputSrs().c_str(), ReconSrs().c_str(), point);
  };
  if (placement != Placement::Absolute && placement != Placement::AbsoluteEcef) {
    EXPECT_LT((InMetres(inRecon(origin)) - InMetres(CentreInRecon())).norm(), 300)
        << origin.transpose();
    EXPECT_LT((InMetres(inRecon(origin)) - InMetres(inRecon(MetadataOrigin()))).norm(), kTolerance);
  }
  if (Here().clientOrigin) {
    // The files declare the client's own point, in their own system.
    const Eigen::Vector3d given = ProductionSrs() ? inRecon(clientOrigin_) : clientOrigin_;
    EXPECT_LT((inRecon(MetadataOrigin()) - given).norm(), 0.01) << MetadataOrigin().transpose();
  }
  const auto byFile = ReadCorners(origin);
  const std::vector<Eigen::Vector3d> corners = InRecon(byFile);
  if (Format().type == Type::I3S) ExpectSpheresHoldTheirNodes(byFile);
  if (Here().tileOnTheAntimeridian) ExpectTheSceneToLieOnTheSurvey();
  int nodes = 0;
  for (int level = 0, count = 1; level <= Format().levelsBelowRoot; ++level, count *= 4) {
    nodes += count;
  }
  EXPECT_EQ(corners.size(), 3U * kTrianglesPerNode * nodes);
  ExpectOnTheTilesGrid(corners);
}

}  // namespace
}  // namespace quiltmere::production
