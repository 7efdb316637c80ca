// The survey near Turin, in UTM zone 32 at northings near 4,985,000 m, produced in every mesh
// format by the stand-in engine and read back by readers that are not ours. Beyond a northing of
// 2^22 m a float steps by half a metre, so vertices stay true only when they are stored relative to
// an origin near the survey, and every file that names that origin says which.

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <proj.h>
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

void PrintTo(const ProducedFormat& format, std::ostream* out) { *out << format.name; }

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

using Projection = std::unique_ptr<PJ, decltype(&proj_destroy)>;

/// From one system to another, as PROJ does it, longitude or easting first.
Eigen::Vector3d transformByProj(const char* from, const char* to, const Eigen::Vector3d& point) {
  const Projection official(proj_create_crs_to_crs(nullptr, from, to, nullptr), proj_destroy);
  if (!official) throw std::runtime_error(std::string("PROJ cannot go to ") + to);
  const Projection ordered(proj_normalize_for_visualization(nullptr, official.get()), proj_destroy);
  const PJ_COORD result =
      proj_trans(ordered.get(), PJ_FWD, proj_coord(point.x(), point.y(), point.z(), 0));
  return {result.xyz.x, result.xyz.y, result.xyz.z};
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

class ProducedSurvey : public ProductionFixture,
                       public testing::WithParamInterface<ProducedFormat> {
 protected:
  /// Submits the production's first tile and lets the stand-in engine make it.
  void Produce() {
    SetTileSize(kTileSize);
    production_ = Add(GetParam().type);
    if (GetParam().productionSrs) production_->SetProductionSrs(GetParam().productionSrs);
    const auto tiles = TilesOf(*production_);
    ASSERT_FALSE(tiles.empty());
    tile_ = tiles[0];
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
    switch (GetParam().placement) {
      case Placement::Metadata:
        return MetadataOrigin();
      case Placement::ThreeMXLayer: {
        const auto scene = readJson(productionFolder_ / "Production.3mx");
        EXPECT_STREQ(scene["layers"][0]["SRS"].GetString(), "EPSG:32632");
        return vectorOf(scene["layers"][0]["SRSOrigin"]);
      }
      case Placement::S3MPosition: {
        const auto scene = readJson(productionFolder_ / "3dtiles.scp");
        EXPECT_STREQ(scene["crs"].GetString(), "wkt:EPSG:32632");
        const auto& position = scene["position"];
        const Eigen::Vector3d degrees(position["x"].GetDouble(), position["y"].GetDouble(),
                                      position["z"].GetDouble());
        return transformByProj("EPSG:4326", "EPSG:32632", degrees);
      }
      default:
        return Eigen::Vector3d::Zero();
    }
  }

  Eigen::Vector3d MetadataOrigin() const {
    Tree metadata;
    boost::property_tree::read_xml((productionFolder_ / "metadata.xml").string(), metadata);
    EXPECT_EQ(metadata.get<std::string>("ModelMetadata.SRS"), "EPSG:32632");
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
    const std::vector<Path> files = filesBelow(productionFolder_, GetParam().extension);
    EXPECT_FALSE(files.empty());
    std::optional<test::NodeReaders> readers;
    std::map<Path, std::vector<Eigen::Vector3d>> corners;
    for (const Path& file : files) {
      switch (GetParam().type) {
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

  /// All corners, in UTM as PROJ puts them.
  std::vector<Eigen::Vector3d> InUtm(
      const std::map<Path, std::vector<Eigen::Vector3d>>& byFile) const {
    const char* system =
        GetParam().placement == Placement::AbsoluteEcef ? "EPSG:4978" : GetParam().productionSrs;
    std::vector<Eigen::Vector3d> corners;
    for (const auto& [file, inFile] : byFile) {
      for (const Eigen::Vector3d& corner : inFile) {
        corners.push_back(system ? transformByProj(system, "EPSG:32632", corner) : corner);
      }
    }
    return corners;
  }

  /// Each I3S node's sphere holds the node's vertices: in metres in a geographic layer, and in the
  /// layer's own units in any other.
  void ExpectSpheresHoldTheirNodes(
      const std::map<Path, std::vector<Eigen::Vector3d>>& byFile) const {
    const char* system = GetParam().productionSrs;
    const bool inDegrees = system && std::string(system) == "EPSG:4326";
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

  /// The engine lays its grids over the tile's box in UTM: each vertex of its finest level lies
  /// on a lattice of the box's size over 8 cells, halved for each level.
  void ExpectOnTheTilesGrid(const std::vector<Eigen::Vector3d>& corners) const {
    const sdk::BoundingBox3D box = tile_->GetTileBoundingBox();
    const int cellsPerSide = kCellsPerSide << GetParam().levelsBelowRoot;
    const Eigen::Vector3d step((box.max - box.min).x() / cellsPerSide,
                               (box.max - box.min).y() / cellsPerSide, HUGE_VAL);
    double offGrid = 0, outside = 0;
    for (const Eigen::Vector3d& corner : corners) {
      for (int axis = 0; axis < 2; ++axis) {
        const double cells = (corner[axis] - box.min[axis]) / step[axis];
        offGrid = std::max(offGrid, std::abs(cells - std::round(cells)) * step[axis]);
      }
      for (int axis = 0; axis < 3; ++axis) {
        outside = std::max({outside, box.min[axis] - corner[axis], corner[axis] - box.max[axis]});
      }
    }
    EXPECT_LT(offGrid, kTolerance);
    EXPECT_LT(outside, kTolerance);
  }

  Path productionFolder_;
  SmartPtr<sdk::Production> production_;
  SmartPtr<sdk::Tile> tile_;

 private:
  std::unique_ptr<test::ChildProcess> engine_;
};

INSTANTIATE_TEST_SUITE_P(Formats, ProducedSurvey, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ProducedSurvey, KeepsEveryVertexToTwoMillimetresOnceTheDeclaredOriginIsAdded) {
  const Placement placement = GetParam().placement;
  if (placement == Placement::Absolute || placement == Placement::AbsoluteEcef) {
    SKIP_WITHOUT_NODE();
  }
  Open();
  ASSERT_NO_FATAL_FAILURE(Produce());

  const Eigen::Vector3d origin = DeclaredOrigin();
  if (placement != Placement::Absolute && placement != Placement::AbsoluteEcef) {
    // At the survey, which is centred on 45° north and 7° east.
    const Eigen::Vector3d survey = transformByProj("EPSG:4326", "EPSG:32632", {7, 45, 300});
    EXPECT_LT((origin - survey).head<2>().norm(), 300) << origin.transpose();
    EXPECT_LT((origin - MetadataOrigin()).norm(), kTolerance);
  }
  const auto byFile = ReadCorners(origin);
  const std::vector<Eigen::Vector3d> corners = InUtm(byFile);
  if (GetParam().type == Type::I3S) ExpectSpheresHoldTheirNodes(byFile);
  int nodes = 0;
  for (int level = 0, count = 1; level <= GetParam().levelsBelowRoot; ++level, count *= 4) {
    nodes += count;
  }
  EXPECT_EQ(corners.size(), 3U * kTrianglesPerNode * nodes);
  ExpectOnTheTilesGrid(corners);
}

}  // namespace
}  // namespace quiltmere::production
