// The stand-in engine serves a production of which one tile's job file is cut, as a full disk or a
// careless hand may leave it.

#include <chrono>
#include <thread>

#include "tests/sdk/production/ProductionFixture.h"

namespace quiltmere::production {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kEnginePort = 10451;
constexpr std::chrono::seconds kLongestProduction(120);
constexpr std::chrono::milliseconds kPollPeriod(50);
constexpr std::size_t kTiles = 4;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

using EngineFaults = ProductionFixture;

// The engine puts the damaged job away once, and makes the other tiles. The production then ends
// failed, with that one tile failed and the others completed, rather than running for ever.
TEST_F(EngineFaults, FinishesAProductionPastADamagedJobFile) {
  Open();
  const SmartPtr<sdk::Production> production = Add(Type::OSGB);
  auto tiles = TilesOf(*production);
  ASSERT_GE(tiles.size(), kTiles);
  tiles.resize(kTiles);
  production->SetTiles(tiles);
  ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();
  const std::wstring damaged = *tiles[0]->GetJobId();
  const Path file =
      queue_->GetLayout().Locate(damaged, job::kPlanned)->path / concat(damaged, ".work");
  test::writeBytes(file, test::readBytes(file).substr(0, 40));

  const Path log = folder_ / "engine.log";
  const auto engine = startEngine(QUILTMERE_ENGINE, folder_ / "queue", kEnginePort, log);
  const auto start = Clock::now();
  sdk::JobStatus status = sdk::JobStatus::Unknown;
  double percent = 0;
  std::vector<sdk::TileJobRunningInfo> infos;
  while (Clock::now() - start < kLongestProduction) {
    status = production->GetProductionJobStatus(percent, infos);
    if (status == sdk::JobStatus::Completed || status == sdk::JobStatus::Failed) break;
    std::this_thread::sleep_for(kPollPeriod);
  }
  ASSERT_EQ(status, sdk::JobStatus::Failed) << test::readBytes(log);
  EXPECT_DOUBLE_EQ(percent, 75);
  ASSERT_EQ(infos.size(), kTiles);
  EXPECT_EQ(infos[0].Status, sdk::JobStatus::Failed);
  EXPECT_EQ(infos[0].Message, L"the job file cannot be read");
  for (std::size_t i = 1; i < kTiles; ++i) EXPECT_EQ(infos[i].Status, sdk::JobStatus::Completed);

  // The engine looks for work five times a second: it has looked again meanwhile.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::string lines = test::readBytes(log);
  EXPECT_EQ(occurrences(lines, "put among the failed jobs"), 1u) << lines;
  EXPECT_LE(occurrences(lines, "encrypt file is bad"), 2u) << lines;
  std::map<std::wstring, job::Status> failed;
  ASSERT_TRUE(queue_->GetJobIds(failed, job::kFailed));
  EXPECT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed.count(damaged), 1u);
}

}  // namespace
}  // namespace quiltmere::production
