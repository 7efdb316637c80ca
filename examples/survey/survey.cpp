// survey: a client of Quiltmere from a block to a tiled model. It imports a block, has it adjusted,
// writes its quality report, divides the area into tiles and has the engines produce them, showing
// the progress. The engines that take the jobs run on their own, on the same queue folder.
//
// usage: survey OUT FORMAT [BLOCK.xml]
// OUT receives the project and the report. Without a block, a synthetic drone flight is written
// and imported.

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <thread>

#include <quiltmereSDK/quiltmereSDK.h>

#include "Flight.h"

using namespace quiltmereSDK;
namespace fs = boost::filesystem;

namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(250);
constexpr auto kPatience = std::chrono::minutes(10);

const std::map<std::string, Production::DataType> kFormats = {
    {"OSGB", Production::DataType::OSGB}, {"CESIUM", Production::DataType::Cesium},
    {"LAS", Production::DataType::LAS},   {"FBX", Production::DataType::FBX},
    {"OBJ", Production::DataType::OBJ},   {"CESIUM_GLOBAL", Production::DataType::CesiumGlobal},
    {"I3S", Production::DataType::I3S},   {"S3M", Production::DataType::S3M},
    {"DAE", Production::DataType::DAE},   {"3MX", Production::DataType::ThreeMX}};

std::string text(const std::wstring& wide) { return convertUTF16toUTF8(wide); }

bool failWith(const std::string& message) {
  std::cerr << "survey: " << message << '\n';
  return false;
}

/// Waits for a job, printing its progress, until it ends. `poll` gives its status and percentage.
template <class Poll>
JobStatus follow(const std::string& what, Poll poll) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  double percent = 0, shown = -1;
  JobStatus status = poll(percent);
  while (status != JobStatus::Completed && status != JobStatus::Failed &&
         status != JobStatus::Cancelled && std::chrono::steady_clock::now() < deadline) {
    if (percent != shown) std::cout << what << ": " << (shown = percent) << " %" << std::endl;
    std::this_thread::sleep_for(kPollPeriod);
    status = poll(percent);
  }
  std::cout << what << ": " << (status == JobStatus::Completed ? "completed" : "not completed")
            << std::endl;
  return status;
}

/// Imports the block, and has it adjusted unless it comes with its tie points already adjusted.
SmartPtr<AeroTriangulation> importBlock(Project& project, const fs::path& file, bool adjust) {
  if (!project.ImportAT(file)) return failWith("cannot import " + file.string()), nullptr;
  // The content joins the first block, which the import makes in a new project.
  SmartPtr<AeroTriangulation> block = project.GetAT(project.GetATNames().front());
  std::vector<CalibrationPoint> tiePoints;
  if (!block->GetTracks(tiePoints) || tiePoints.empty()) {
    failWith(file.string() + " has no tie points, so nothing can be reconstructed from it");
    return nullptr;
  }
  std::cout << "block " << text(block->GetName()) << ": " << tiePoints.size() << " tie points\n";
  if (!adjust) return block;
  if (!block->SumbitATJob()) return failWith("cannot submit the aerotriangulation"), nullptr;
  const auto poll = [&](double& percent) { return block->GetATJobStatus(percent); };
  if (follow("aerotriangulation", poll) != JobStatus::Completed) return nullptr;
  return block;
}

/// A reconstruction of the block's points in about four tiles.
SmartPtr<Reconstruction> divide(AeroTriangulation& block) {
  SmartPtr<Reconstruction> reconstruction = Reconstruction::Create(L"Model", &block);
  if (!reconstruction || !block.AddReconstruction(reconstruction.get())) return nullptr;
  const BoundingBox3D region = reconstruction->GetBoundingBox();
  const Eigen::Vector3d size = region.max - region.min;
  reconstruction->SetTilingMode(Reconstruction::TilingMode::PlanarGrid);
  reconstruction->SetTileSize(std::ceil(std::max(size.x(), size.y()) / 2));
  const std::uint64_t tiles = reconstruction->GetNumberTiles();
  std::cout << "reconstruction in " << reconstruction->GetSpatialReference() << ": " << tiles
            << " tiles" << std::endl;
  return reconstruction->Save() ? reconstruction : nullptr;
}

bool produce(Reconstruction& reconstruction, Production::DataType format) {
  const SmartPtr<Production> production = Production::Create(&reconstruction, L"Production");
  if (!production || !reconstruction.AddProduction(production.get())) return false;
  production->SetDataType(format);
  if (!production->SubmitProductionJob()) return failWith("cannot submit the production");
  std::vector<TileJobRunningInfo> tiles;
  const auto poll = [&](double& percent) {
    tiles.clear();
    return production->GetProductionJobStatus(percent, tiles);
  };
  const bool completed = follow("production", poll) == JobStatus::Completed;
  for (const auto& tile : tiles) {
    if (tile.Status != JobStatus::Completed)
      std::cout << "tile " << text(tile.TileName) << ": " << text(tile.Message) << '\n';
  }
  std::cout << "result: " << text(production->GetProductionPath()) << '\n';
  return completed;
}

bool survey(const fs::path& out, Production::DataType format, fs::path block) {
  const SmartPtr<Project> project = Project::Create();
  project->SetName(L"Survey");
  project->SetProjectDir(out / "project");
  project->SetJobDir(out / "queue");
  const bool synthetic = block.empty();
  if (synthetic && !writeSyntheticFlight(block = out / "flight.xml"))
    return failWith("cannot write " + block.string());
  if (!project->Save()) return failWith("cannot save the project in " + out.string());
  std::cout << "project: " << (out / "project/Survey.prj").string() << '\n';

  const SmartPtr<AeroTriangulation> adjusted = importBlock(*project, block, synthetic);
  if (!adjusted) return false;
  const fs::path report = out / "report/report.html";
  if (!adjusted->ExportATReport(report)) return failWith("cannot write the report");
  std::cout << "report: " << report.string() << '\n';

  const SmartPtr<Reconstruction> reconstruction = divide(*adjusted);
  if (!reconstruction) return failWith("cannot divide the block into tiles");
  return produce(*reconstruction, format) && project->Save();
}

}  // namespace

int main(int argc, char** argv) {
  const auto format = argc >= 3 ? kFormats.find(argv[2]) : kFormats.end();
  if (argc < 3 || argc > 4 || format == kFormats.end()) {
    std::cerr << "usage: survey OUT FORMAT [BLOCK.xml]\nformats:";
    for (const auto& [name, type] : kFormats) std::cerr << ' ' << name;
    std::cerr << '\n';
    return EXIT_FAILURE;
  }
  return survey(argv[1], format->second, argc == 4 ? argv[3] : "") ? EXIT_SUCCESS : EXIT_FAILURE;
}
