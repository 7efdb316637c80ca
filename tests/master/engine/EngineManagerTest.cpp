#include <cerrno>
#include <cstring>
#include <set>

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/resource.h>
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
  void announce(const std::string& datagram, const char* from = "127.0.0.1") {
    ScriptedEngine::SendDatagram(datagram, "127.0.0.1", manager.GetDiscoveryPort(), from);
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
  ScriptedEngine unannounced, silent, greedy;
  announce("");
  announce(unannounced.Announcement(1));
  announce(unannounced.Announcement().substr(0, 36));
  silent.SetSilent(true);
  announce(silent.Announcement());
  greedy.Answer(4, ScriptedEngine::Reply("").replace(14, 4, "\xFF\xFF\xFF\x7F"));
  announce(greedy.Announcement() + std::string(2000, 'x'));

  ASSERT_TRUE(discover(engine));
  EXPECT_TRUE(eventually(
      [&] { return log.Text().find("Request ComputerInfo failed") != std::string::npos; }));
  EXPECT_EQ(manager.GetEngines().size(), 1U);
  EXPECT_THAT(unannounced.TakeMessages(), testing::IsEmpty());

  // Its reply claims 2 GB, which ends the connection, so the greedy engine is asked again and
  // again.
  int greedyConnections = 0;
  EXPECT_TRUE(passUntil([&] {
    for (const auto& message : greedy.TakeMessages()) greedyConnections += message.code == 0;
    return greedyConnections > 2;
  }));
  EXPECT_EQ(manager.GetEngines().size(), 1U);
}

TEST_F(Engines, OnlyWhatAnswersWithDocumentsIsListed) {
  std::string deep;
  while (deep.size() + 30 < EngineConnection::kMaxReplyBytes - 3) deep += "<a>";
  const struct {
    const char* name;
    std::uint32_t code;
    std::string reply;
    bool listed;
  } cases[] = {
      {"a sparse document", 4, ScriptedEngine::Reply("<CommandData/>"), true},
      {"a refused request beside documents", 1, ScriptedEngine::Reply("?", 1), true},
      {"bytes that are no reply", 4, std::string(100, '\x5A'), false},
      {"text that is no document", 4, ScriptedEngine::Reply("HTTP/1.1 400 Bad Request"), false},
      {"a document of another kind", 8, ScriptedEngine::Reply("<html><body/></html>"), false},
      {"a document cut short", 1, ScriptedEngine::Reply("<CommandData><JobDir>"), false},
      {"a document too deep to read", 4, ScriptedEngine::Reply(deep), false},
      {"a hang-up for the last request", 8, ScriptedEngine::kClose, false},
  };
  std::vector<std::unique_ptr<ScriptedEngine>> engines;
  for (const auto& c : cases) {
    engines.push_back(std::make_unique<ScriptedEngine>());
    engines.back()->Answer(c.code, c.reply);
  }
  ScriptedEngine mute;
  for (const std::uint32_t code : {4, 1, 8, 64}) mute.Answer(code, ScriptedEngine::Reply(""));
  engines.push_back(std::make_unique<ScriptedEngine>());
  for (const std::uint32_t code : {4, 1, 8, 64})
    engines.back()->Answer(code, ScriptedEngine::Reply("", 1));

  // Each is asked a few times: one refresh could be taken for luck.
  std::map<const ScriptedEngine*, int> asked;
  ASSERT_TRUE(passUntil([&] {
    for (const auto& engine : engines) {
      announce(engine->Announcement());
      for (const auto& message : engine->TakeMessages()) asked[engine.get()] += message.code == 4;
    }
    announce(mute.Announcement());
    for (const auto& message : mute.TakeMessages()) asked[&mute] += message.code == 4;
    return std::all_of(asked.begin(), asked.end(), [](const auto& e) { return e.second >= 3; }) &&
           asked.size() == engines.size() + 1;
  }));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(find(*engines[i]) != nullptr, cases[i].listed) << cases[i].name;
  }
  EXPECT_FALSE(find(*engines.back())) << "an engine that refuses every request";
  EXPECT_FALSE(find(mute)) << "an engine that answers without a word";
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
  // From enough computers that each keeps all its announcements.
  std::vector<std::string> senders;
  for (std::size_t i = 0; i * kMaxEnginesPerComputer < ports.size(); ++i)
    senders.push_back("127.0.1." + std::to_string(i + 1));
  const auto flood = [&] {
    for (std::size_t i = 0; i < ports.size(); ++i) {
      std::string datagram = engine.Announcement();
      datagram.replace(0, 2, reinterpret_cast<const char*>(&ports[i]), 2);
      announce(datagram, senders[i % senders.size()].c_str());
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

int errorLines(const std::string& text) {
  int lines = 0;
  for (std::size_t at = 0; (at = text.find("[ERROR]", at)) != std::string::npos; ++at) ++lines;
  return lines;
}

/// CPU time of the whole process so far.
std::chrono::microseconds processorTime() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// Sends a flood of distinct announcements for ports with nothing behind them, from one socket on
/// `from`, paced so that the kernel drops none.
void floodFrom(const char* from, std::uint16_t discoveryPort, int count) {
  constexpr int kBurst = 20;
  const int sender = ScriptedEngine::DatagramSocket(from);
  const sockaddr_in target{AF_INET, htons(discoveryPort), {htonl(INADDR_LOOPBACK)}, {}};
  for (int i = 0; i < count; ++i) {
    const std::string datagram =
        EngineDiscovery::Announcement(static_cast<std::uint16_t>(1 + i), "flood");
    sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target),
           sizeof target);
    if (i % kBurst == 0) std::this_thread::sleep_for(1ms);
  }
  close(sender);
}

TEST_F(Engines, AFloodOfMadeUpEnginesFromOneComputerLeavesRoomForTheRest) {
  constexpr int kFlood = 4200;
  // The flood's own sending included.
  constexpr double kMostShareOfACore = 0.5;
  const auto cpuBefore = processorTime();
  const Clock::time_point start = Clock::now();
  floodFrom("127.0.0.2", manager.GetDiscoveryPort(), kFlood);
  ASSERT_TRUE(discover(engine));
  for (int pass = 0; pass < 20; ++pass) {
    manager.UpdateEngines();
    std::this_thread::sleep_for(10ms);
  }
  const double share = std::chrono::duration<double>(processorTime() - cpuBefore) /
                       std::chrono::duration<double>(Clock::now() - start);
  RecordProperty("ShareOfACore", std::to_string(share));
  if (test::kMemoryIsTheTests) {
    EXPECT_LT(share, kMostShareOfACore);
  }

  const int lines = errorLines(log.Text());
  EXPECT_LE(lines, static_cast<int>(kMaxEnginesPerComputer));
  EXPECT_GT(lines, 0) << "the flood was taken in up to its share";
  EXPECT_EQ(manager.GetEngines().size(), 1U);
}

// Anybody can forge datagrams from the engine's own address. Made-up engines there that never
// answer make room for the real one, which answers.
TEST_F(Engines, MadeUpEnginesFromItsOwnAddressDoNotShutOutTheRealOne) {
  const auto announceMadeUp = [&] {
    for (std::uint16_t i = 0; i < kMaxEnginesPerComputer; ++i) {
      announce(EngineDiscovery::Announcement(static_cast<std::uint16_t>(1 + i), "made up"));
    }
  };
  announceMadeUp();
  for (int pass = 0; pass < 5; ++pass) {
    manager.UpdateEngines();
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(passUntil([&] {
    announceMadeUp();
    announce(engine.Announcement());
    return find(engine) != nullptr;
  }));
  // Once it has answered, no crowd of made-up engines takes its room.
  for (int round = 0; round < 5; ++round) {
    announceMadeUp();
    announce(engine.Announcement());
    manager.UpdateEngines();
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(find(engine));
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

TEST(EngineManager, ShutdownAbandonsTheRefreshesOfSlowEngines) {
  constexpr EngineDeadlines kDeadlines{5s, 5s};
  constexpr auto kShutdownWithin = 1s;
  std::vector<std::unique_ptr<ScriptedEngine>> slow(10);
  for (auto& engine : slow) engine = std::make_unique<ScriptedEngine>();
  auto manager =
      std::make_unique<EngineManager>(EngineManager::Settings{0, systemTicks, 50ms, kDeadlines});
  const auto listed = [&] {
    for (const auto& engine : slow)
      ScriptedEngine::SendDatagram(engine->Announcement(), "127.0.0.1",
                                   manager->GetDiscoveryPort());
    return manager->GetEngines().size() == slow.size();
  };
  ASSERT_TRUE(eventually(listed));

  // Each engine takes its command and holds the reply back.
  std::vector<std::future<bool>> outcomes;
  std::map<const ScriptedEngine*, bool> gotCommand;
  for (const auto& engine : slow) {
    // Silent first: otherwise a busy computer may let the whole refresh end before.
    engine->SetSilent(true);
    const auto outcome = std::make_shared<std::promise<bool>>();
    outcomes.push_back(outcome->get_future());
    manager->SendCommand(engine->Identify(), Code::SetEnginePause, {},
                         [outcome](bool ok) { outcome->set_value(ok); });
  }
  ASSERT_TRUE(eventually([&] {
    for (const auto& engine : slow) {
      for (const auto& message : engine->TakeMessages())
        gotCommand[engine.get()] |= message.code == 512;
    }
    return std::all_of(slow.begin(), slow.end(), [&](const auto& engine) {
      return gotCommand[engine.get()] && engine->IsHoldingAReply();
    });
  }));

  const Clock::time_point stopping = Clock::now();
  manager.reset();
  EXPECT_LT(Clock::now() - stopping, kShutdownWithin);
  for (auto& outcome : outcomes) {
    ASSERT_EQ(outcome.wait_for(0s), std::future_status::ready);
    EXPECT_FALSE(outcome.get());
  }
}

/// Announces the peers from their addresses, and the real engine once `realIsOn`, five times a
/// second until `announcing` is cleared.
std::thread announceCrowd(std::uint16_t discoveryPort,
                          const std::vector<std::unique_ptr<ScriptedEngine>>& peers,
                          const ScriptedEngine& real, const std::atomic<bool>& realIsOn,
                          const std::atomic<bool>& announcing) {
  return std::thread([&, discoveryPort] {
    while (announcing) {
      for (const auto& peer : peers)
        ScriptedEngine::SendDatagram(peer->Announcement(), "127.0.0.1", discoveryPort,
                                     peer->Address().c_str());
      if (realIsOn) ScriptedEngine::SendDatagram(real.Announcement(), "127.0.0.1", discoveryPort);
      std::this_thread::sleep_for(200ms);
    }
  });
}

/// How long after `announced` the manager lists the engine; the longest wait when it never does.
Clock::duration listedAfter(const EngineManager& manager, const ScriptedEngine& engine,
                            Clock::time_point announced) {
  const auto isListed = [&] {
    const auto engines = manager.GetEngines();
    return std::any_of(engines.begin(), engines.end(),
                       [&](const auto& record) { return record->identify == engine.Identify(); });
  };
  EXPECT_TRUE(eventually(isListed));
  return Clock::now() - announced;
}

TEST(EngineManager, FiftyBadPeersNeitherHideARealEngineNorHoldUpTheShutdown) {
  constexpr EngineDeadlines kDeadlines{1s, 1s};
  // A pass, a refresh of a bad peer to end, and the real engine's own.
  constexpr auto kListedWithin = 5s;
  constexpr int kSilent = 15, kSlow = 20, kGarbled = 10, kFlooding = 5;
  constexpr int kMostLines = 500;
  std::vector<std::unique_ptr<ScriptedEngine>> peers;
  for (int i = 0; i < kSilent + kSlow + kGarbled; ++i) {
    // Ten to a computer.
    peers.push_back(std::make_unique<ScriptedEngine>("127.0.0." + std::to_string(10 + i / 10)));
    if (i < kSilent) {
      peers.back()->SetSilent(true);
    } else if (i < kSilent + kSlow) {
      peers.back()->SetDelay(kDeadlines.exchange * 9 / 10);
    } else {
      peers.back()->Answer(4, ScriptedEngine::Reply("HTTP/1.1 400 Bad Request"));
    }
  }
  ScriptedEngine real;
  test::LogCapture log;
  auto manager =
      std::make_unique<EngineManager>(EngineManager::Settings{0, systemTicks, 1s, kDeadlines});

  std::atomic<bool> announcing{true};
  std::atomic<bool> realIsOn{false};
  std::vector<std::thread> senders;
  senders.push_back(announceCrowd(manager->GetDiscoveryPort(), peers, real, realIsOn, announcing));
  for (int i = 0; i < kFlooding; ++i) {
    senders.emplace_back([&, port = manager->GetDiscoveryPort(), i] {
      const std::string from = "127.0.1." + std::to_string(100 + i);
      while (announcing) {
        floodFrom(from.c_str(), port, 4200);
        std::this_thread::sleep_for(500ms);
      }
    });
  }
  // The real engine comes once every silent and slow peer has been asked. That takes a few seconds
  // and bounds nothing, so a computer busy with other work may take longer.
  std::set<const ScriptedEngine*> asked;
  EXPECT_TRUE(eventually(
      [&] {
        for (int i = 0; i < kSilent + kSlow; ++i) {
          if (!peers[i]->TakeMessages().empty()) asked.insert(peers[i].get());
        }
        return asked.size() == static_cast<std::size_t>(kSilent + kSlow);
      },
      60s * test::kSlowdown))
      << asked.size() << " of " << kSilent + kSlow << " peers were asked";
  realIsOn = true;
  const auto listed = listedAfter(*manager, real, Clock::now());
  RecordProperty("ListedAfterMs", static_cast<int>(listed / 1ms));
  EXPECT_LT(listed, kListedWithin);
  EXPECT_TRUE(manager->PauseSync(real.Identify()));
  for (const auto& record : manager->GetEngines()) {
    const bool garbled = std::any_of(peers.end() - kGarbled, peers.end(), [&](const auto& peer) {
      return peer->Identify() == record->identify;
    });
    EXPECT_FALSE(garbled) << record->identify;
  }
  announcing = false;
  for (auto& sender : senders) sender.join();

  const Clock::time_point stopping = Clock::now();
  manager.reset();
  RecordProperty("ShutdownMs", static_cast<int>((Clock::now() - stopping) / 1ms));
  EXPECT_LT(Clock::now() - stopping, kDeadlines.connect);
  const int lines = errorLines(log.Text());
  RecordProperty("ErrorLines", lines);
  EXPECT_LT(lines, kMostLines);
}

// Peers that accept and never answer, new themselves when the real engine comes a second later,
// hold up neither its listing nor a command to it: when the peers' refreshes have begun, and when
// the manager's first pass hears the real engine together with them.
TEST(EngineManager, ACrowdOfNewSilentPeersHoldsUpNeitherANewEngineNorACommand) {
  constexpr EngineDeadlines kDeadlines{1s, 1s};
  constexpr auto kCommandWithin = 2500ms;
  constexpr int kSilent = 100;
  std::vector<std::unique_ptr<ScriptedEngine>> peers;
  for (int i = 0; i < kSilent; ++i) {
    peers.push_back(std::make_unique<ScriptedEngine>("127.0.2." + std::to_string(10 + i / 10)));
    peers.back()->SetSilent(true);
  }
  for (const auto pass : {500ms, 2000ms}) {
    SCOPED_TRACE(testing::Message() << "a pass every " << pass.count() << " ms");
    // A pass, the end of a silent peer's refresh, and the real engine's own. Waiting behind every
    // peer would take ten seconds.
    const auto listedWithin = pass + 2500ms;
    ScriptedEngine real;
    auto manager =
        std::make_unique<EngineManager>(EngineManager::Settings{0, systemTicks, pass, kDeadlines});
    std::atomic<bool> announcing{true};
    std::atomic<bool> realIsOn{false};
    std::thread sender =
        announceCrowd(manager->GetDiscoveryPort(), peers, real, realIsOn, announcing);
    std::this_thread::sleep_for(1s);
    realIsOn = true;
    const auto listed = listedAfter(*manager, real, Clock::now());
    RecordProperty("ListedAfterMs", static_cast<int>(listed / 1ms));
    EXPECT_LT(listed, listedWithin) << listed / 1ms << " ms";

    // Its next plain refresh waits behind those of the silent peers; the command does not.
    std::this_thread::sleep_for(1500ms);
    const Clock::time_point asked = Clock::now();
    EXPECT_TRUE(manager->PauseSync(real.Identify()));
    const auto pausedAfter = Clock::now() - asked;
    RecordProperty("CommandAfterMs", static_cast<int>(pausedAfter / 1ms));
    EXPECT_LT(pausedAfter, kCommandWithin) << pausedAfter / 1ms << " ms";
    announcing = false;
    sender.join();
  }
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
