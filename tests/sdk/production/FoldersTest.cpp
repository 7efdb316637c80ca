// A produced survey whose reconstruction or block is renamed, whose old names are taken by
// newcomers, and which moves, each step in a process of its own, with the stand-in engine finishing
// the jobs. Whatever the names and the folder, the output, the status and the jobs stay with the
// object that made them.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <boost/filesystem/operations.hpp>

#include "master/NamedLists.h"
#include "tests/sdk/production/ProductionFixture.h"
#include "tests/support/SurveyProject.h"

namespace quiltmere::production {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Not;
using Hashes = std::map<std::string, std::size_t>;

constexpr std::int32_t kEnginePort = 10431;
constexpr std::chrono::seconds kLongestJobs(180);
constexpr std::chrono::milliseconds kPollPeriod(50);
/// A status query that waits for a lock on a missing feedback file takes 3 s for each tile.
constexpr std::chrono::milliseconds kLongestStatus(2500);

/// The content of every file below the folder, by its path relative to the folder; none when the
/// folder is gone.
Hashes hashFiles(const Path& folder) {
  Hashes hashes;
  namespace fs = boost::filesystem;
  if (!fs::exists(folder)) return hashes;
  for (fs::recursive_directory_iterator entry(folder), end; entry != end; ++entry) {
    if (fs::is_regular_file(entry->path())) {
      hashes[entry->path().lexically_relative(folder).string()] =
          std::hash<std::string>()(test::readBytes(entry->path()));
    }
  }
  return hashes;
}

/// The production status of the named reconstruction's first production, as a client reads it.
std::string statusOf(master::Project& project, const std::wstring& block,
                     const std::wstring& reconstruction) {
  master::AeroTriangulation* named = project.GetAT(block);
  master::Reconstruction* owner =
      named ? master::findNamed(named->GetReconstructions(), reconstruction) : nullptr;
  if (!owner || owner->GetProductions().empty()) return "no production";
  const SmartPtr<sdk::Production> production =
      sdk::wrap<sdk::Production>(owner->GetProductions().front().get());
  double percent = -1;
  std::vector<sdk::TileJobRunningInfo> infos;
  const auto start = Clock::now();
  const sdk::JobStatus status = production->GetProductionJobStatus(percent, infos);
  std::string text = concat("status ", static_cast<int>(status), ", ", percent, "%\n");
  for (const auto& info : infos) {
    text += concat(info.TileName, ": ", static_cast<int>(info.Status), " ", info.Message, " ",
                   info.Percent, "%\n");
  }
  if (Clock::now() - start > kLongestStatus) text += "slow\n";
  return text;
}

struct Rename {
  const char* name;
  std::wstring block;
  std::wstring reconstruction;
};

void PrintTo(const Rename& rename, std::ostream* out) { *out << rename.name; }

/// Steps that each open the project in a process of their own, and an engine that runs in another.
class Steps : public ProductionFixture {
 protected:
  /// Runs `step` on the project, opened anew in a process of its own, and gives what it told.
  std::string InNewProcess(const std::function<std::string(master::Project&)>& step) {
    return InNewProcess(file_, step);
  }
  std::string InNewProcess(const Path& file,
                           const std::function<std::string(master::Project&)>& step) {
    const Path told = toldFolder_ / "told.txt";
    boost::filesystem::remove(told);
    test::ChildProcess child([&] {
      const RefPtr<master::Project> project = NewProject();
      std::wstring message;
      if (!project->Load(file, message).Succeeded()) return false;
      std::ofstream(told.string()) << step(*project);
      return true;
    });
    EXPECT_TRUE(child.Succeeded()) << log_.Text();
    return boost::filesystem::exists(told) ? test::readBytes(told) : "";
  }

  /// Lets the stand-in engine work until each of the jobs has ended.
  void RunEngine(const std::vector<std::wstring>& jobs) {
    const auto engine =
        startEngine(QUILTMERE_ENGINE, folder_ / "queue", kEnginePort, toldFolder_ / "engine.log");
    const auto ended = [&] {
      return std::all_of(jobs.begin(), jobs.end(), [&](const std::wstring& id) {
        return queue_->GetLayout().Locate(id, job::kCompleted | job::kFailed) != nullptr;
      });
    };
    for (const auto deadline = Clock::now() + kLongestJobs; !ended() && Clock::now() < deadline;) {
      std::this_thread::sleep_for(kPollPeriod);
    }
    ASSERT_TRUE(ended()) << test::readBytes(toldFolder_ / "engine.log");
  }

  /// Submits the production's jobs for these of its tiles, and gives them.
  static std::vector<std::wstring> Submit(sdk::Production& production,
                                          const std::vector<std::size_t>& chosen) {
    auto tiles = TilesOf(production);
    for (std::size_t index = 0; index < tiles.size(); ++index) {
      tiles[index]->SetSelectedToSubmit(std::count(chosen.begin(), chosen.end(), index) > 0);
    }
    if (!production.SubmitProductionJob()) throw std::runtime_error("submission failed");
    std::vector<std::wstring> jobs;
    jobs.reserve(chosen.size());
    for (const std::size_t index : chosen) jobs.push_back(tiles.at(index)->GetJobId().value());
    return jobs;
  }

  /// Lets go of the project, which only the steps open from now on.
  void Close() {
    reconstruction_ = nullptr;
    project_ = nullptr;
  }

  /// Outside the project's folder, which may move or go.
  const test::TempFolder toldFolder_;
};

TEST_F(Steps, ARefusedMoveLeavesTheProjectWhereItWas) {
  Open();
  Submit(*Add(Type::OSGB), {0});
  Close();
  const test::TempFolder elsewhere;
  const std::string told = InNewProcess([&](master::Project& project) {
    const std::string planned = statusOf(project, L"Survey", L"R");
    project.SetProjectDir(elsewhere.Path());
    const bool moved = project.Save().Succeeded();
    const bool stayed = project.GetProjectDir() == folder_.Path();
    const std::string status = statusOf(project, L"Survey", L"R");
    const bool removed = project.RemoveAT(L"Survey") && project.Save().Succeeded();
    return concat(moved ? "moved" : "refused", stayed ? ", stayed" : ", left",
                  status == planned ? "" : ", status " + status, removed ? ", removed" : "");
  });
  EXPECT_EQ(told, "refused, stayed, removed");
  EXPECT_TRUE(boost::filesystem::is_empty(elsewhere.Path()));
  EXPECT_FALSE(
      boost::filesystem::exists(folder_ / "Project/Intermediate/AeroTriangulation/Survey"));
  std::wstring message;
  const RefPtr<master::Project> reopened = NewProject();
  ASSERT_TRUE(reopened->Load(file_, message).Succeeded());
  EXPECT_EQ(reopened->GetAT(L"Survey"), nullptr);
}

class Renames : public Steps, public testing::WithParamInterface<Rename> {};

TEST_P(Renames, TheOutputStatusAndJobsStayWithTheRenamedObject) {
  Open();
  SmartPtr<sdk::Production> production = Add(Type::OSGB);
  ASSERT_GE(TilesOf(*production).size(), 2u);
  RunEngine(Submit(*production, {0}));
  const std::vector<std::wstring> later = Submit(*production, {1});
  const Path output = toPath(production->GetProductionPath());
  const Path blockResults = folder_ / "Project/Result/AeroTriangulation/Survey";
  test::writeBytes(blockResults / "Color.bin", "colours of the tie points");
  production = nullptr;
  Close();

  const std::string before =
      InNewProcess([](master::Project& project) { return statusOf(project, L"Survey", L"R"); });
  EXPECT_THAT(before, HasSubstr("status 2, 50%"));
  const Hashes outputBefore = hashFiles(output);
  ASSERT_FALSE(outputBefore.empty());

  InNewProcess([&](master::Project& project) -> std::string {
    master::AeroTriangulation& block = *project.GetAT(L"Survey");
    block.GetReconstructions().at(0)->SetName(GetParam().reconstruction);
    block.SetName(GetParam().block);
    return project.Save().Succeeded() ? "" : "not saved";
  });
  const auto renamedStatus = [&](master::Project& project) {
    return statusOf(project, GetParam().block, GetParam().reconstruction);
  };
  // The job that finished before the rename, and the one that waits, are found where they were.
  EXPECT_EQ(InNewProcess(renamedStatus), before);
  EXPECT_EQ(hashFiles(output), outputBefore);

  RunEngine(later);
  const std::string finished = InNewProcess(renamedStatus);
  EXPECT_THAT(finished, HasSubstr("status 32, 100%"));
  EXPECT_THAT(finished, testing::Not(HasSubstr("slow")));
  const Hashes outputs = hashFiles(output);
  const Hashes results = hashFiles(blockResults);
  EXPECT_GT(outputs.size(), outputBefore.size());

  // A newcomer under the old names gets folders of its own, and its jobs write there.
  std::vector<std::wstring> newcomerJobs;
  InNewProcess([&](master::Project& project) -> std::string {
    master::AeroTriangulation* block = project.GetAT(L"Survey");
    if (!block) block = test::addSurveyBlock(project, *test::SyntheticSurvey().Build()).get();
    RefPtr<master::Reconstruction> newcomer = master::Reconstruction::Create(L"R", block);
    if (!newcomer || !block->AddReconstruction(newcomer.get())) return "no reconstruction";
    master::Tiling tiling = newcomer->GetTiling();
    tiling.mode = master::TilingMode::PlanarGrid;
    tiling.tileSize = 80;
    newcomer->SetTiling(tiling);
    const SmartPtr<sdk::Reconstruction> handle = sdk::wrap<sdk::Reconstruction>(newcomer.get());
    const SmartPtr<sdk::Production> made = sdk::Production::Create(handle.get(), L"P");
    if (!made || !handle->AddProduction(made.get())) return "no production";
    std::string told = toUTF8(made->GetProductionPath()) + "\n";
    for (const std::wstring& id : Submit(*made, {0})) told += toUTF8(id) + "\n";
    return project.Save().Succeeded() ? told : "not saved";
  });
  std::istringstream told(test::readBytes(toldFolder_ / "told.txt"));
  std::string line;
  std::getline(told, line);
  const Path newcomerOutput = toPath(utf8ToWide(line));
  EXPECT_NE(newcomerOutput, output);
  for (std::string id; std::getline(told, id);) newcomerJobs.push_back(utf8ToWide(id));
  ASSERT_EQ(newcomerJobs.size(), 1u);
  RunEngine(newcomerJobs);
  EXPECT_TRUE(boost::filesystem::exists(newcomerOutput));

  // Removing the newcomer's reconstruction removes its folders only.
  InNewProcess([](master::Project& project) -> std::string {
    const SmartPtr<sdk::AeroTriangulation> block =
        sdk::wrap<sdk::AeroTriangulation>(project.GetAT(L"Survey"));
    return block->RemoveReconstruction(L"R") && project.Save().Succeeded() ? "" : "not removed";
  });
  EXPECT_FALSE(boost::filesystem::exists(newcomerOutput));
  EXPECT_EQ(hashFiles(output), outputs);
  EXPECT_EQ(hashFiles(blockResults), results);
  EXPECT_EQ(InNewProcess(renamedStatus), finished);
}

INSTANTIATE_TEST_SUITE_P(OfTheReconstructionOrTheBlock, Renames,
                         testing::Values(Rename{"reconstruction", L"Survey", L"R9"},
                                         Rename{"block", L"Survey9", L"R"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Steps, AProjectMovesOnlyWhenItsJobsHaveEndedAndTakesItsQueueAlong) {
  Open();
  const std::vector<std::wstring> jobs = Submit(*Add(Type::OSGB), {0});
  Close();
  const test::TempFolder elsewhere;
  const auto move = [&](master::Project& project) {
    project.SetProjectDir(elsewhere.Path());
    const bool moved = project.Save().Succeeded();
    return concat(moved ? "moved" : "refused", "\n", log_.Text());
  };
  const std::string refused = InNewProcess(move);
  EXPECT_THAT(refused, HasSubstr("refused\n"));
  EXPECT_THAT(refused, HasSubstr("[ERROR]"));
  EXPECT_THAT(refused, HasSubstr("planned or running"));
  EXPECT_FALSE(boost::filesystem::exists(elsewhere / "site.prj"));

  RunEngine(jobs);
  const auto status = [](master::Project& project) { return statusOf(project, L"Survey", L"R"); };
  const std::string finished = InNewProcess(status);
  EXPECT_THAT(finished, HasSubstr("status 32, 100%"));
  EXPECT_THAT(InNewProcess(move), HasSubstr("moved\n"));
  queue_ = nullptr;
  for (boost::filesystem::directory_iterator entry(folder_.Path()), end; entry != end; ++entry) {
    boost::filesystem::remove_all(entry->path());
  }
  EXPECT_EQ(InNewProcess(elsewhere / "site.prj", status), finished);
  // Nothing asks for the old folder again.
  EXPECT_TRUE(boost::filesystem::is_empty(folder_.Path()));
}

class Removals : public ProductionFixture, public testing::WithParamInterface<bool> {};

TEST_P(Removals, CancelTheJobsOfTheRemovedObject) {
  Open();
  const SmartPtr<sdk::Production> production = Add(Type::OSGB);
  ASSERT_TRUE(production->SubmitProductionJob());
  std::vector<std::wstring> jobs;
  for (const auto& tile : TilesOf(*production)) jobs.push_back(tile->GetJobId().value());
  ASSERT_FALSE(jobs.empty());
  if (GetParam()) {
    const SmartPtr<sdk::Project> project = sdk::wrap<sdk::Project>(project_.get());
    ASSERT_TRUE(project->RemoveAT(L"Survey"));
  } else {
    const SmartPtr<sdk::AeroTriangulation> block = sdk::wrap<sdk::AeroTriangulation>(&Survey());
    ASSERT_TRUE(block->RemoveReconstruction(L"R"));
  }
  // No engine finds work for it, so none makes its folders again.
  for (const std::wstring& id : jobs) {
    EXPECT_NE(queue_->GetLayout().Locate(id, job::kCancelled), nullptr) << toUTF8(id);
  }
  EXPECT_EQ(CountJobs(), 0u);
  EXPECT_THAT(log_.Text(), Not(HasSubstr("cannot be cancelled")));
  // A removed block leaves its reconstructions' outputs, as it always has.
  EXPECT_FALSE(boost::filesystem::exists(
      GetParam() ? folder_ / "Project/Intermediate/AeroTriangulation/Survey" : results_));
}

INSTANTIATE_TEST_SUITE_P(OfABlockOrAReconstruction, Removals, testing::Bool(),
                         [](const auto& info) { return info.param ? "block" : "reconstruction"; });

}  // namespace
}  // namespace quiltmere::production
