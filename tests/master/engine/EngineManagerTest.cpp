#include <gmock/gmock.h>

#include "master/engine/EngineManager.h"
#include "tests/master/engine/ScriptedEngine.h"
#include "tests/support/LogCapture.h"

namespace quiltmere::master {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::ScriptedEngine;
using testing::ElementsAre;
using testing::HasSubstr;
using Code = EngineCommandType;

std::vector<std::uint32_t> codesOf(const std::vector<ScriptedEngine::Message>& messages) {
  std::vector<std::uint32_t> codes;
  codes.reserve(messages.size());
  for (const auto& message : messages) codes.push_back(message.code);
  return codes;
}

/// A manager whose clock stands still, and whose passes the test makes.
class Engines : public testing::Test {
 protected:
  void announce(const std::string& datagram) {
    ScriptedEngine::SendDatagram(datagram, "127.0.0.1", manager.GetDiscoveryPort());
  }

  std::unique_ptr<EngineInfo> find(const ScriptedEngine& wanted) {
    for (auto& record : manager.GetEngines()) {
      if (record->identify == wanted.Identify()) return std::move(record);
    }
    return nullptr;
  }

  bool passUntil(const std::function<bool()>& condition) {
    return eventually([&] { return condition() || (manager.UpdateEngines(), false); });
  }

  bool discover(const ScriptedEngine& wanted) {
    announce(wanted.Announcement());
    return passUntil([&] { return find(wanted) != nullptr; });
  }

  /// Leaves the engine published, and one refresh stuck at its first request.
  void stallRefresh() {
    ASSERT_TRUE(discover(engine));
    engine.SetSilent(true);
    ASSERT_TRUE(passUntil([&] { return engine.IsHoldingAReply(); }));
  }

  std::future<bool> send(Code code, const std::string& payload = {}) {
    const auto outcome = std::make_shared<std::promise<bool>>();
    manager.SendCommand(engine.Identify(), code, payload, [=](bool ok) { outcome->set_value(ok); });
    return outcome->get_future();
  }

  bool outcomeOf(std::future<bool> outcome) {
    return passUntil([&] { return outcome.wait_for(0s) == std::future_status::ready; }) &&
           outcome.get();
  }

  void advance(Ticks time) { now = now.load() + time; }

  test::LogCapture log;
  std::atomic<Ticks> now{1000s};
  EngineManager manager{{0, [this] { return now.load(); }, 24h}};
  ScriptedEngine engine;
};

TEST_F(Engines, ARefreshAsksForWhatTheEngineSupports) {
  engine.Answer(4, ScriptedEngine::CommandData("<CommandTypeMask>64</CommandTypeMask>"));
  engine.Answer(1, ScriptedEngine::Reply("<CommandData><JobDir>no</JobDir></CommandData>", 1));
  engine.Answer(8, ScriptedEngine::CommandData("<ProjectName> 桥 </ProjectName>"));
  engine.Answer(64, ScriptedEngine::CommandData("<CacheDiskDir>/c</CacheDiskDir>"));
  ScriptedEngine older;
  older.Answer(4, ScriptedEngine::CommandData(""));
  ASSERT_TRUE(discover(engine) && discover(older));

  EXPECT_EQ(find(engine)->jobFolder.JobDir, L"") << "a refused request's payload is not used";
  EXPECT_EQ(find(engine)->status.ProjectName, L"桥");
  EXPECT_EQ(find(engine)->cacheFolder.CacheDiskDir, L"/c");
  auto codes = codesOf(engine.TakeMessages());
  codes.resize(6);
  EXPECT_THAT(codes, ElementsAre(0, 0, 4, 1, 8, 64));
  EXPECT_THAT(codesOf(older.TakeMessages()), testing::Not(testing::Contains(64)));
}

TEST_F(Engines, BadDatagramsAndBadEnginesDoNotHoldUpAGoodOne) {
  ScriptedEngine unannounced, silent, greedy, garbled;
  announce("");
  announce(unannounced.Announcement(1));
  announce(unannounced.Announcement().substr(0, 36));
  silent.SetSilent(true);
  announce(silent.Announcement());
  greedy.Answer(4, ScriptedEngine::Reply("").replace(14, 4, "\xFF\xFF\xFF\x7F"));
  announce(greedy.Announcement() + std::string(2000, 'x'));
  std::string deep;
  for (int i = 0; i < 500'000; ++i) deep += "<a>";
  garbled.Answer(4, ScriptedEngine::Reply(deep));
  garbled.Answer(1, ScriptedEngine::Reply("<CommandData><JobDir>"));
  garbled.Answer(8, ScriptedEngine::CommandData("<EngineStatus>2</EngineStatus>"));

  ASSERT_TRUE(discover(garbled) && discover(engine));
  EXPECT_EQ(find(garbled)->status.EngineStatus, quiltmereSDK::EngineStatus::Idle);
  EXPECT_TRUE(
      eventually([&] { return log.Text().find("Request JobDir failed") != std::string::npos; }));
  EXPECT_EQ(manager.GetEngines().size(), 2U);
  EXPECT_THAT(unannounced.TakeMessages(), testing::IsEmpty());

  // Its reply claims 2 GB, which ends the connection, so the greedy engine is asked again and
  // again.
  int greedyConnections = 0;
  EXPECT_TRUE(passUntil([&] {
    for (const auto& message : greedy.TakeMessages()) greedyConnections += message.code == 0;
    return greedyConnections > 2;
  }));
}

TEST_F(Engines, AnEngineThatFallsSilentIsListedFor61Seconds) {
  stallRefresh();
  advance(61s - Ticks(1));
  manager.UpdateEngines();
  EXPECT_TRUE(find(engine));
  advance(Ticks(1));
  manager.UpdateEngines();
  EXPECT_FALSE(find(engine));
}

TEST_F(Engines, ADeadEngineIsUnlistedAndThenLeftAlone) {
  stallRefresh();
  // A second run of this callback would be logged as a promise kept twice.
  auto pause = send(Code::SetEnginePause);
  engine.Die();
  EXPECT_FALSE(outcomeOf(std::move(pause)));
  ASSERT_TRUE(passUntil([&] { return !find(engine); }));
  EXPECT_THAT(log.Text(), HasSubstr("Connect the address :" + engine.Identify() + "failed"));
  EXPECT_THAT(log.Text(), testing::Not(HasSubstr("romise")));

  advance(6s);
  EXPECT_TRUE(eventually([&] {
    log.Take();
    for (int pass = 0; pass < 10; ++pass) {
      manager.UpdateEngines();
      std::this_thread::sleep_for(5ms);
    }
    return log.Text().empty();
  }));
}

TEST_F(Engines, WaitingCommandsMergeAndEachCallLearnsItsOwnOutcome) {
  stallRefresh();
  engine.Answer(2, ScriptedEngine::Reply("", 1));
  std::future<bool> outcomes[] = {send(Code::SetEngineResume), send(Code::SetJobDir, "first"),
                                  send(Code::SetEnginePause), send(Code::SetJobDir, "second")};
  engine.TakeMessages();
  engine.SetSilent(false);

  EXPECT_TRUE(outcomeOf(std::move(outcomes[0])));
  EXPECT_FALSE(outcomeOf(std::move(outcomes[1])));
  EXPECT_TRUE(outcomeOf(std::move(outcomes[2])));
  EXPECT_FALSE(outcomeOf(std::move(outcomes[3])));
  EXPECT_THAT(log.Text(), HasSubstr("Read SetJobDirData Failed"));
  std::vector<std::string> commands;
  for (const auto& [code, bytes] : engine.TakeMessages()) {
    if (code == 2 || code >= 512) commands.push_back(std::to_string(code) + bytes.substr(30));
  }
  EXPECT_THAT(commands, ElementsAre("2second", "512"));
}

TEST_F(Engines, ACommandThatCannotBeWrittenFails) {
  stallRefresh();
  engine.Answer(2, ScriptedEngine::kHangUp);
  send(Code::SetJobDir);
  auto pause = send(Code::SetEnginePause);
  engine.SetSilent(false);
  EXPECT_FALSE(outcomeOf(std::move(pause)));
  EXPECT_THAT(log.Text(), HasSubstr("Write SetEnginePause failed"));
  EXPECT_TRUE(outcomeOf(send(Code::SetEnginePause)));
}

TEST_F(Engines, ACallGivesUpAfterTheTimeOut) {
  stallRefresh();
  manager.SetTimeOut(10ms);
  EXPECT_FALSE(manager.PauseSync(engine.Identify()));
  EXPECT_FALSE(manager.PauseSync("127.0.0.1:1"));
}

TEST(EngineRequestClient, AnAddressThatDoesNotResolveFailsTheRefresh) {
  std::promise<EngineInfo> refreshed;
  EngineRequestClient client(systemTicks,
                             [&](const EngineInfo& record) { refreshed.set_value(record); });
  // An IPv6 address has no IPv4 form, and takes no name server to find that out.
  EngineInfo record("::1", 1, 2);
  client.ScheduleRefresh(record);
  EXPECT_FALSE(refreshed.get_future().get().responding);
}

}  // namespace
}  // namespace quiltmere::master
