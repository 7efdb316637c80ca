#include <cerrno>
#include <cstring>

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "master/engine/EngineManager.h"
#include "tests/master/engine/ScriptedEngine.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PeakMemory.h"

namespace quiltmere::master {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::ScriptedEngine;
using testing::ElementsAre;
using testing::HasSubstr;
using Code = EngineCommandType;
using Clock = std::chrono::steady_clock;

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
  while (deep.size() + 30 < EngineConnection::kMaxReplyBytes - 3) deep += "<a>";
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

TEST_F(Engines, ACommandThatIsReadButNotAnsweredFails) {
  ASSERT_TRUE(discover(engine));
  for (const char* ending : {ScriptedEngine::kClose, ScriptedEngine::kHangUp}) {
    SCOPED_TRACE(ending);
    engine.Answer(512, ending);
    EXPECT_FALSE(outcomeOf(send(Code::SetEnginePause)));
    EXPECT_THAT(log.Take(), HasSubstr("Read SetEnginePause failed"));
  }
  engine.Answer(512, ScriptedEngine::Reply(""));
  EXPECT_TRUE(outcomeOf(send(Code::SetEnginePause)));
}

TEST_F(Engines, TenEnginesWithTheLongestRepliesKeepTheClientSmall) {
  constexpr double kMostMegabytes = 300;
  std::string fields;
  while (fields.size() + 30 + 30 < EngineConnection::kMaxReplyBytes) fields += "<a/>";
  const std::string longest = ScriptedEngine::CommandData(fields);
  ASSERT_LE(longest.size(), static_cast<std::size_t>(EngineConnection::kMaxReplyBytes));
  std::vector<std::unique_ptr<ScriptedEngine>> engines;
  for (int i = 0; i < 10; ++i) {
    engines.push_back(std::make_unique<ScriptedEngine>());
    for (const std::uint32_t code : {4, 1, 8}) engines.back()->Answer(code, longest);
  }

  test::resetPeakMemory();
  // Every engine is asked again at each pass, until each has answered a few times.
  std::map<const ScriptedEngine*, int> requests;
  EXPECT_TRUE(passUntil([&] {
    for (const auto& engine : engines) {
      announce(engine->Announcement());
      for (const auto& message : engine->TakeMessages())
        requests[engine.get()] += message.code == 4;
    }
    return std::all_of(engines.begin(), engines.end(),
                       [&](const auto& engine) { return requests[engine.get()] >= 5; });
  }));
  EXPECT_EQ(manager.GetEngines().size(), 10U) << "the longest replies are taken";
  const double peak = test::peakMegabytes();
  RecordProperty("PeakMegabytes", static_cast<int>(peak));
  if (test::kMemoryIsTheTests) {
    EXPECT_LT(peak, kMostMegabytes);
  }
}

/// Binds a socket to the port on loopback, 0 for any; the port that it got, or 0.
std::uint16_t bindOnLoopback(int socket, std::uint16_t port) {
  sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}};
  socklen_t size = sizeof address;
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  if (bind(socket, generic, size) != 0 || getsockname(socket, generic, &size) != 0) return 0;
  return ntohs(address.sin_port);
}

/// Ports on loopback with nothing behind them. The kernel gives odd ones.
std::vector<std::uint16_t> closedPorts(std::size_t count) {
  std::vector<int> sockets;
  std::vector<std::uint16_t> ports;
  while (ports.size() < count) {
    sockets.push_back(socket(AF_INET, SOCK_STREAM, 0));
    if (const std::uint16_t port = bindOnLoopback(sockets.back(), 0)) ports.push_back(port);
  }
  for (const int probe : sockets) close(probe);
  return ports;
}

TEST_F(Engines, AFloodOfAnnouncementsForNothingWritesALineAMinuteForEach) {
  const std::vector<std::uint16_t> ports = closedPorts(500);
  const auto flood = [&] {
    for (const std::uint16_t port : ports) {
      std::string datagram = engine.Announcement();
      datagram.replace(0, 2, reinterpret_cast<const char*>(&port), 2);
      announce(datagram);
    }
  };
  const auto linesPerPort = [&] {
    const std::string text = log.Take();
    std::map<std::string, int> lines;
    for (std::size_t at = 0; (at = text.find("Connect the address :", at)) != std::string::npos;
         ++at) {
      lines[text.substr(at, text.find("failed", at) - at)] += 1;
    }
    return lines;
  };

  const Clock::time_point end = Clock::now() + 3s;
  while (Clock::now() < end) {
    flood();
    manager.UpdateEngines();
  }
  auto lines = linesPerPort();
  EXPECT_GT(lines.size(), ports.size() / 2) << "the engines were tried";
  for (const auto& [line, count] : lines) EXPECT_EQ(count, 1) << line;

  advance(61s);
  EXPECT_TRUE(passUntil([&] {
    flood();
    for (const auto& [line, count] : linesPerPort()) lines[line] += count;
    return std::all_of(lines.begin(), lines.end(),
                       [](const auto& entry) { return entry.second >= 2; });
  }));
  for (const auto& [line, count] : lines) EXPECT_EQ(count, 2) << line;
  EXPECT_TRUE(manager.GetEngines().empty());
}

TEST(EngineConnection, NeverTakesItselfForAnEngine) {
  // Connecting to a free port of this computer over and over, the kernel at some point gives the
  // connection that very port as its own, and the connection reaches itself. It takes even ports
  // for connections.
  std::uint16_t port = 0;
  for (int tries = 0; port == 0 && tries < 2000; ++tries) {
    // Connections of the tests before may linger on the port; a listener would still be refused.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    const int reuse = 1;
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    port = bindOnLoopback(probe, closedPorts(1).front() + 1);
    close(probe);
  }
  ASSERT_NE(port, 0) << std::strerror(errno);
  constexpr int kAttempts = 60'000;
  int reached = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    EngineConnection connection;
    reached += connection.Open("127.0.0.1", port) == EngineConnection::Outcome::Connected;
  }
  EXPECT_EQ(reached, 0);
}

/// An engine that takes messages and never says a word.
class MuteEngine {
 public:
  MuteEngine() : engine_(std::make_unique<ScriptedEngine>()) { engine_->SetSilent(true); }
  const ScriptedEngine& operator*() const { return *engine_; }
  const ScriptedEngine* operator->() const { return engine_.get(); }

 private:
  std::unique_ptr<ScriptedEngine> engine_;
};

TEST(EngineManager, TenSilentEnginesNeitherHideARealOneNorHoldUpTheShutdown) {
  constexpr auto kListedWithin = 7s;
  constexpr auto kTimeOut = 10s;
  std::vector<MuteEngine> silent(10);
  ScriptedEngine real;
  auto manager = std::make_unique<EngineManager>(EngineManager::Settings{0});
  manager->SetTimeOut(kTimeOut);

  // Engines announce themselves every second; announcements older than five go stale. The real
  // one comes once the silent ones hold every worker.
  std::atomic<bool> announcing{true};
  std::atomic<bool> realIsOn{false};
  std::thread announcer([&, port = manager->GetDiscoveryPort()] {
    while (announcing) {
      for (const MuteEngine& engine : silent)
        ScriptedEngine::SendDatagram(engine->Announcement(), "127.0.0.1", port);
      if (realIsOn) ScriptedEngine::SendDatagram(real.Announcement(), "127.0.0.1", port);
      std::this_thread::sleep_for(200ms);
    }
  });
  EXPECT_TRUE(eventually([&] {
    return std::all_of(silent.begin(), silent.end(),
                       [](const MuteEngine& engine) { return engine->IsHoldingAReply(); });
  }));
  realIsOn = true;
  const auto isListed = [&] {
    const auto engines = manager->GetEngines();
    return std::any_of(engines.begin(), engines.end(),
                       [&](const auto& record) { return record->identify == real.Identify(); });
  };

  const Clock::time_point announced = Clock::now();
  EXPECT_TRUE(eventually(isListed));
  EXPECT_LT(Clock::now() - announced, kListedWithin);
  EXPECT_TRUE(manager->PauseSync(real.Identify()));
  EXPECT_TRUE(manager->ResumeSync(real.Identify()));
  announcing = false;
  announcer.join();

  const Clock::time_point stopping = Clock::now();
  manager.reset();
  EXPECT_LT(Clock::now() - stopping, kTimeOut);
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
