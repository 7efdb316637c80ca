// Engines killed while they make the tiles of a production must leave the others to finish it: the
// queue hands a dead engine's task to the next engine that asks, and the scene index ends with one
// entry for each tile.

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include <rapidjson/document.h>

#include "tests/sdk/production/ProductionFixture.h"
#include "tests/support/NodeScripts.h"
#include "tests/support/Samples.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::production {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr unsigned kSeed = 1602;
constexpr int kPlans = 6;
constexpr int kEngines = 3;
constexpr std::int32_t kFirstPort = 10301;
/// So that a dead engine's task goes to another within seconds, not an hour.
constexpr char kOfflineSeconds[] = "2";
/// A victim dies this long at most after it was seen at work.
constexpr milliseconds kLongestDelay(600);
constexpr milliseconds kPollPeriod(20);
constexpr std::chrono::seconds kLongestProduction(180);

/// Which engines die, and when: each victim in turn is the first engine found running a task, and
/// is killed the next delay after that.
struct KillPlan {
  std::vector<milliseconds> delays;
};

void PrintTo(const KillPlan& plan, std::ostream* out) {
  for (const milliseconds delay : plan.delays) *out << delay.count() << " ms ";
}

std::vector<KillPlan> killPlans() {
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<milliseconds::rep> delay(0, kLongestDelay.count());
  std::vector<KillPlan> plans(kPlans);
  for (int i = 0; i < kPlans; ++i) {
    const int victims = 1 + i % 2;
    for (int victim = 0; victim < victims; ++victim) plans[i].delays.emplace_back(delay(random));
  }
  return plans;
}

/// The links of a node of a tileset and of the nodes below it.
void collectLinks(const rapidjson::Value& node, std::vector<std::string>& links) {
  if (node.HasMember("content")) {
    for (const char* key : {"uri", "url"}) {
      if (node["content"].HasMember(key)) links.emplace_back(node["content"][key].GetString());
    }
  }
  if (node.HasMember("children")) {
    for (const auto& child : node["children"].GetArray()) collectLinks(child, links);
  }
}

/// The entries of a 3D Tiles root index, by the stem of the file that each links.
std::map<std::string, int> countEntries(const Path& index) {
  rapidjson::Document document;
  if (document.Parse(test::readBytes(index).c_str()).HasParseError()) {
    throw std::runtime_error(index.string() + " is not JSON");
  }
  std::map<std::string, int> counts;
  for (const auto& entry : document["root"]["children"].GetArray()) {
    std::vector<std::string> links;
    collectLinks(entry, links);
    for (const std::string& link : links) ++counts[Path(link).stem().string()];
  }
  return counts;
}

class EngineKills : public ProductionFixture, public testing::WithParamInterface<KillPlan> {
 protected:
  ~EngineKills() override {
    // Killed, not stopped: their machine files go with the folder.
    engines_.clear();
  }

  void StartEngines() {
    for (int i = 0; i < kEngines; ++i) {
      const std::int32_t port = kFirstPort + i;
      engines_[port] = startEngine(QUILTMERE_ENGINE, folder_ / "queue", port,
                                   folder_ / concat("engine-", port, ".log"), kOfflineSeconds);
    }
  }

  /// The port of a living engine that runs a task, once there is one; none once the production
  /// has ended.
  std::optional<std::int32_t> AwaitEngineAtWork(sdk::Production& production) {
    for (const auto deadline = Clock::now() + kLongestProduction; Clock::now() < deadline;) {
      if (HasEnded(production)) return std::nullopt;
      std::map<std::wstring, job::Status> ids;
      queue_->GetJobIds(ids, job::kRunning);
      for (const auto& [id, status] : ids) {
        const RefPtr<job::Job> job = queue_->GetJob(id, job::kRunning);
        if (!job) continue;
        job->Unlock();
        for (const auto& [taskId, task] : job->GetTasks()) {
          const std::int32_t port = task->GetRunInfo().runPort;
          if (task->HasStatus(job::kRunning) && engines_.count(port)) return port;
        }
      }
      std::this_thread::sleep_for(kPollPeriod);
    }
    return std::nullopt;
  }

  bool HasEnded(sdk::Production& production) {
    double percent = 0;
    std::vector<sdk::TileJobRunningInfo> tiles;
    status_ = production.GetProductionJobStatus(percent, tiles);
    return status_ == sdk::JobStatus::Completed || status_ == sdk::JobStatus::Failed ||
           status_ == sdk::JobStatus::Cancelled;
  }

  std::string EngineLogs() const {
    std::string logs;
    for (int i = 0; i < kEngines; ++i) {
      const Path log = folder_ / concat("engine-", kFirstPort + i, ".log");
      if (isFile(log)) logs += concat("== engine ", kFirstPort + i, "\n", test::readBytes(log));
    }
    return logs;
  }

  std::map<std::int32_t, std::unique_ptr<test::ChildProcess>> engines_;
  sdk::JobStatus status_ = sdk::JobStatus::Unknown;
};

TEST_P(EngineKills, LeaveTheOthersToFinishWithEachTileIndexedOnce) {
  Open();
  const SmartPtr<sdk::Production> production = Add(Type::Cesium);
  ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();
  std::map<std::string, int> expected;
  for (const auto& tile : TilesOf(*production)) expected[concat(tile->GetName())] = 1;
  ASSERT_GE(expected.size(), 4u);

  StartEngines();
  std::string kills;
  for (const milliseconds delay : GetParam().delays) {
    const auto victim = AwaitEngineAtWork(*production);
    if (!victim) break;
    std::this_thread::sleep_for(delay);
    engines_.erase(*victim);
    kills += concat(" ", *victim);
  }
  const auto deadline = Clock::now() + kLongestProduction;
  while (!HasEnded(*production) && Clock::now() < deadline)
    std::this_thread::sleep_for(kPollPeriod);
  SCOPED_TRACE("killed:" + kills + "\n" + EngineLogs());

  EXPECT_FALSE(kills.empty()) << "no engine was seen at work";
  EXPECT_EQ(status_, sdk::JobStatus::Completed);
  EXPECT_EQ(static_cast<int>(status_), 32);
  const Path result = toPath(production->GetProductionPath());
  EXPECT_EQ(countEntries(result / "3dtiles.json"), expected);
  if (!test::nodeReadersInstalled()) return;
  std::vector<std::string> arguments = {
      (test::sourceFolder() / "tests/road/reachable.mjs").string(), "CESIUM", result.string()};
  for (const auto& [tile, count] : expected) arguments.push_back(tile);
  std::string command = "node";
  for (const auto& argument : arguments) command += " '" + argument + "'";
  EXPECT_NO_THROW(test::outputOf(command + " 2>&1"));
}

INSTANTIATE_TEST_SUITE_P(AtVariedMoments, EngineKills, testing::ValuesIn(killPlans()),
                         [](const auto& info) {
                           return concat(info.param.delays.size(), "_of_3_killed_", info.index);
                         });

}  // namespace
}  // namespace quiltmere::production
