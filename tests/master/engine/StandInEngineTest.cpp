#include <chrono>
#include <cstdlib>
#include <thread>

#include <gmock/gmock.h>
#include <unistd.h>

#include "foundation/platform/Host.h"
#include "foundation/text/Encoding.h"
#include "job/FileJobTaskManager.h"
#include "master/engine/EngineManager.h"
#include "tests/master/engine/OwnNetwork.h"
#include "tests/master/engine/ScriptedEngine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

using testing::ElementsAre;

constexpr std::uint16_t kEnginePort = 10101;
/// The stand-in looks at the queue five times a second.
constexpr std::chrono::milliseconds kSeveralLooks{1500};

class StandInEngine : public testing::Test {
 protected:
  void SetUp() override {
    // The engine announces itself on the usual port, which other tests' managers may hold.
    if (!test::enterOwnNetwork()) GTEST_SKIP() << "needs a network namespace of its own";
    ASSERT_EQ(std::system("ip link set lo up multicast on"), 0);
    ASSERT_EQ(std::system("ip route add 224.0.0.0/4 dev lo src 127.0.0.1"), 0);
    manager_ = std::make_unique<EngineManager>(EngineManager::Settings{});
    manager_->SetTimeOut(std::chrono::seconds(10));
    queue_ = job::FileJobTaskManager::Create(
        RefPtr<job::Connection>(
            job::Connection::Create({{job::Connection::kJobQueueDir, toWide(QueueFolder())}}))
            .get());
    ASSERT_TRUE(queue_);
    const std::string port = std::to_string(kEnginePort);
    const Path folder = QueueFolder();
    engine_ = std::make_unique<test::ChildProcess>([=] {
      execl(QUILTMERE_ENGINE, QUILTMERE_ENGINE, folder.c_str(), port.c_str(), nullptr);
      return false;
    });
  }

  Path QueueFolder() const { return folder_ / "queue 队列"; }

  /// The record of the engine, once the manager lists it.
  std::unique_ptr<EngineInfo> Listed() const {
    std::unique_ptr<EngineInfo> listed;
    test::eventually([&] {
      for (auto& info : manager_->GetEngines()) {
        if (info->port == kEnginePort) listed = std::move(info);
      }
      return listed != nullptr;
    });
    return listed;
  }

  /// Submits a job of one task that the stand-in fails at once.
  std::wstring SubmitRasterJob() {
    const RefPtr<job::Job> submitted = job::Job::Create();
    submitted->AddTask(job::Task::Create({}, job::TaskType::Raster));
    const RefPtr<job::Connection> header =
        job::Connection::Create({{L"Server", toWide(folder_.Path())}, {L"Description", L"DOM"}});
    std::wstring id;
    EXPECT_TRUE(
        queue_->SubmitJob(header.get(), L"raster", submitted.get(), job::JobPriority::High, id));
    return id;
  }

  job::Status StatusOf(const std::wstring& id) const {
    std::map<std::wstring, job::Status> ids;
    queue_->GetJobIds(ids, job::kAnyStatus);
    return ids.count(id) ? ids[id] : job::kNoStatus;
  }

  test::TempFolder folder_;
  std::unique_ptr<EngineManager> manager_;
  RefPtr<job::FileJobTaskManager> queue_;
  std::unique_ptr<test::ChildProcess> engine_;
};

TEST_F(StandInEngine, IsListedAndFollowsTheManagersCommands) {
  const auto listed = Listed();
  ASSERT_TRUE(listed) << "the manager never listed the engine";
  const std::string id = listed->identify;
  EXPECT_EQ(listed->computer.Product, L"quiltmere-engine");
  EXPECT_EQ(listed->computer.HostName, toWide(getLocalHostName()));
  EXPECT_EQ(listed->computer.JobDir, toWide(QueueFolder()));
  EXPECT_EQ(listed->jobFolder.JobDir, toWide(QueueFolder()));
  EXPECT_THAT(listed->computer.Capabilities,
              ElementsAre(job::TaskType::AeroTriangulation, job::TaskType::Production,
                          job::TaskType::Raster));
  EXPECT_EQ(listed->status.EngineStatus, quiltmereSDK::EngineStatus::Idle);

  // Paused, or able to do other kinds only, it leaves the job where it is.
  ASSERT_TRUE(manager_->PauseSync(id));
  const std::wstring job = SubmitRasterJob();
  std::this_thread::sleep_for(kSeveralLooks);
  EXPECT_EQ(StatusOf(job), job::kPlanned);
  ASSERT_TRUE(manager_->SetCapabilitySync(id, {{job::TaskType::Production}}));
  ASSERT_TRUE(manager_->ResumeSync(id));
  std::this_thread::sleep_for(kSeveralLooks);
  EXPECT_EQ(StatusOf(job), job::kPlanned);
  ASSERT_TRUE(manager_->SetCapabilitySync(id, {{job::TaskType::Raster}}));
  EXPECT_TRUE(test::eventually([&] { return StatusOf(job) == job::kFailed; }));

  // It serves the queue of its arguments, and keeps no cache.
  EXPECT_TRUE(manager_->SetJobDirSync(id, {toWide(QueueFolder())}));
  EXPECT_FALSE(manager_->SetJobDirSync(id, {L"/elsewhere"}));
  EXPECT_FALSE(manager_->SetCacheDirSync(id, {L"/cache", 1}));
}

}  // namespace
}  // namespace quiltmere::master
