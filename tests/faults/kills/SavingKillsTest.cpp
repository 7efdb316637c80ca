// A client killed while it saves a project must leave the project as it was before the save or as
// the save would have left it, whole, and open to the next process.

#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <unistd.h>

#include "foundation/text/Log.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/Project.h"
#include "master/reconstruction/Reconstruction.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SurveyProject.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::test {
namespace {

using master::Project;
using Clock = std::chrono::steady_clock;

constexpr unsigned kSeed = 1601;
constexpr int kKills = 16;
/// Kills are spread over this many times the length of an uninterrupted save, so that some land
/// after its end.
constexpr double kSpreadOverSave = 1.2;

/// One byte from the child to its parent: the save begins now.
class Signal {
 public:
  Signal() {
    if (pipe(ends_) != 0) throw std::runtime_error("no pipe");
  }
  ~Signal() {
    for (const int end : ends_)
      if (end >= 0) close(end);
  }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  void Give() const { [[maybe_unused]] const auto written = write(ends_[1], "s", 1); }
  /// False when the child ended without giving it.
  bool Await() {
    close(std::exchange(ends_[1], -1));
    char byte = 0;
    return read(ends_[0], &byte, 1) == 1;
  }

 private:
  int ends_[2] = {-1, -1};
};

void divide(master::AeroTriangulation& block, const std::wstring& name, double tileSize) {
  block.AddReconstruction(master::Reconstruction::Create(name, &block));
  master::Tiling tiling = block.GetReconstructions().back()->GetTiling();
  tiling.mode = master::TilingMode::PlanarGrid;
  tiling.tileSize = tileSize;
  block.GetReconstructions().back()->SetTiling(tiling);
}

/// A project with a block of photos, poses, control points and tie points, divided into tiles.
bool writeOldState(const Path& folder) {
  const RefPtr<Project> project = Project::Create();
  project->SetName(L"site");
  project->SetProjectDir(folder);
  project->SetDescription(L"before");
  SyntheticSurvey survey;
  survey.frame = SyntheticSurvey::Frame::Ecef;
  const auto block = addSurveyBlock(*project, *survey.Build(), L"Survey");
  divide(*block, L"R", 80);
  return project->Save().Succeeded();
}

/// Opens the old state, and gives the change that the save writes: a new description, a second
/// block, a second reconstruction, and fewer tie points, which makes the tiles stale.
RefPtr<Project> openAndChange(const Path& folder) {
  RefPtr<Project> project = Project::Create();
  project->SetLockTimeout(Timeout::zero());
  std::wstring message;
  if (!project->Load(folder / "site.prj", message).Succeeded()) return nullptr;
  project->SetDescription(L"after");
  master::AeroTriangulation* survey = project->GetAT(L"Survey");
  auto tracks = survey->GetTracks().value();
  tracks.resize(tracks.size() / 2);
  survey->SetTracks(tracks);
  divide(*survey, L"Town", 40);
  SyntheticSurvey north;
  north.photosPerStrip = 3;
  north.strips = 2;
  addSurveyBlock(*project, *north.Build(), L"North");
  return project;
}

/// What a process that opens the project finds in it: the project's own document, each block's, by
/// name, and the tie points of each block, which are kept in a file of their own.
using State = std::map<std::string, std::string>;
constexpr char kProjectKey[] = "project";

State stateOf(const Path& folder) {
  const RefPtr<Project> project = Project::Create();
  project->SetLockTimeout(Timeout::zero());
  std::wstring message;
  if (!project->Load(folder / "site.prj", message).Succeeded()) {
    return {{kProjectKey, concat("cannot open: ", message)}};
  }
  State state;
  std::string& own = state[kProjectKey] = concat(project->GetDescription(), ", blocks");
  for (const auto& block : project->GetATs()) {
    const std::string name = concat(block->GetName());
    own += " " + name;
    if (!block->Load().Succeeded()) {
      state[name] = "cannot be read";
      continue;
    }
    int posed = 0;
    block->GetPhotoGroups()->ForEachPhoto(
        [&](const master::Photo& photo) { posed += photo.GetPose().center.has_value(); });
    const auto& tracks = block->GetTracks();
    state["tie points of " + name] = concat(tracks ? tracks->size() : 0);
    std::string& text = state[name] =
        concat(block->GetPhotoGroups()->GetNumPhotos(), " photos, ", posed, " posed, ",
               block->GetControlPointList().size(), " control points");
    for (const auto& reconstruction : block->GetReconstructions()) {
      text += concat(", ", reconstruction->GetName(), " of ", reconstruction->GetTiles().size(),
                     " tiles");
    }
  }
  return state;
}

std::string describe(const State& state) {
  std::string text;
  for (const auto& [document, content] : state)
    text.append(document).append(": ").append(content).append("\n");
  return text;
}

/// `stateOf`, seen from a process of its own.
State stateInNewProcess(const Path& folder) {
  const Path answer = folder.parent_path() / "state.txt";
  ChildProcess reader([&] {
    std::string lines;
    for (const auto& [document, content] : stateOf(folder))
      lines.append(document).append(1, '\n').append(content).append(1, '\n');
    writeBytes(answer, lines);
    return true;
  });
  if (!reader.Succeeded()) return {{kProjectKey, "the reader failed"}};
  std::istringstream lines(readBytes(answer));
  State state;
  for (std::string document, content;
       std::getline(lines, document) && std::getline(lines, content);)
    state[document] = content;
  return state;
}

/// Whether each document that `state` reads is as it was before the save or as it is after.
/// Documents are replaced one by one, so new ones may stand beside old ones; since the project's
/// own lists the blocks, they are those of the old state or of the new.
bool isOldOrNew(const State& state, const State& before, const State& after) {
  for (const auto& [document, content] : state) {
    const auto isIn = [&, &document = document, &content = content](const State& whole) {
      const auto found = whole.find(document);
      return found != whole.end() && found->second == content;
    };
    if (!isIn(before) && !isIn(after)) return false;
  }
  return true;
}

/// Saves the change in a process of its own, which is killed `delay` after the save began, unless
/// `delay` is none. Gives how long the save took when it was left to finish.
Clock::duration saveInNewProcess(const Path& folder, std::optional<Clock::duration> delay) {
  Signal begun;
  ChildProcess client([&] {
    const RefPtr<Project> project = openAndChange(folder);
    if (!project) return false;
    begun.Give();
    return project->Save().Succeeded();
  });
  if (!begun.Await()) throw std::runtime_error("the client could not open the project");
  const auto start = Clock::now();
  if (!delay) {
    if (!client.Succeeded()) throw std::runtime_error("the save failed");
    return Clock::now() - start;
  }
  std::this_thread::sleep_for(*delay);
  client.Kill();
  return Clock::now() - start;
}

void copyFolder(const Path& from, const Path& to) {
  boost::filesystem::copy(from, to, boost::filesystem::copy_options::recursive);
}

TEST(SavingKills, LeaveEachDocumentOldOrNewAndTheProjectOpen) {
  const TempFolder folder;
  LogCapture log;
  const Path old = folder / "old";
  ASSERT_TRUE(ChildProcess([&] { return writeOldState(old); }).Succeeded());
  const State oldState = stateInNewProcess(old);

  copyFolder(old, folder / "whole");
  const Clock::duration saveTime = saveInNewProcess(folder / "whole", std::nullopt);
  const State newState = stateInNewProcess(folder / "whole");
  ASSERT_THAT(oldState.at(kProjectKey), testing::StartsWith("before,")) << describe(oldState);
  ASSERT_THAT(newState.at(kProjectKey), testing::StartsWith("after,")) << describe(newState);
  ASSERT_NE(oldState.at("Survey"), newState.at("Survey"));
  ASSERT_NE(oldState.at("tie points of Survey"), newState.at("tie points of Survey"));
  ASSERT_EQ(newState.count("North"), 1u);

  std::mt19937 random(kSeed);
  std::uniform_real_distribution<double> fraction(0, kSpreadOverSave);
  int unfinished = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const auto delay = std::chrono::duration_cast<Clock::duration>(fraction(random) * saveTime);
    const Path copy = folder / concat("kill ", kill);
    copyFolder(old, copy);
    saveInNewProcess(copy, delay);
    const State state = stateInNewProcess(copy);
    SCOPED_TRACE(concat("killed ", std::chrono::duration<double, std::milli>(delay).count(),
                        " ms into a save of ",
                        std::chrono::duration<double, std::milli>(saveTime).count(), " ms"));
    EXPECT_TRUE(isOldOrNew(state, oldState, newState)) << describe(state);
    // The next process that opens the project completes a save that was cut short.
    EXPECT_TRUE(state == oldState || state == newState) << describe(state);
    unfinished += state != newState;
  }
  // Kills that all came too late would show nothing.
  EXPECT_GT(unfinished, 0);
}

}  // namespace
}  // namespace quiltmere::test
