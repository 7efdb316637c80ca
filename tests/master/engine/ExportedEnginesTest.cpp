#include <cstdlib>

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <quiltmereSDK/EngineManager.h>
#include <unistd.h>

#include "tests/master/engine/OwnNetwork.h"
#include "tests/master/engine/ScriptedEngine.h"
#include "tests/support/LogCapture.h"

namespace quiltmereSDK {
namespace {

using quiltmere::test::eventually;
using quiltmere::test::ScriptedEngine;
using testing::HasSubstr;

constexpr std::uint16_t kDiscoveryPort = 25557;

/// Takes the discovery port without sharing it, and sees the manager fail.
void expectFailureWhileThePortIsTaken() {
  const int squatter = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in address{AF_INET, htons(kDiscoveryPort), {}, {}};
  ASSERT_EQ(bind(squatter, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  quiltmere::test::LogCapture log;
  EXPECT_EQ(EngineManager::Instance(), nullptr);
  EXPECT_THAT(log.Text(), testing::StartsWith("[ERROR]"));
  close(squatter);
}

// The manager is made once in a process, so this is one story. That the program then exits cleanly,
// with the manager's threads running, is part of it.
TEST(ExportedEngines, AreFoundListedCommandedAndDropped) {
  // In a network of its own the test can use real multicast; elsewhere it keeps to loopback.
  const bool ownNetwork = quiltmere::test::enterOwnNetwork();
  if (ownNetwork) {
    ASSERT_EQ(std::system("ip link set lo up multicast on"), 0);
    expectFailureWhileThePortIsTaken();
  }
  EngineManager* manager = EngineManager::Instance();
  ASSERT_NE(manager, nullptr);
  // The route comes too late for the first attempt to join the group.
  if (ownNetwork) {
    ASSERT_EQ(std::system("ip route add 224.0.0.0/4 dev lo src 127.0.0.1"), 0);
  }

  ScriptedEngine engine;
  engine.Answer(4,
                ScriptedEngine::CommandData(
                    "<HostName>node</HostName><JobDir>/队列</JobDir><CacheDiskDirSize>-1"
                    "</CacheDiskDirSize><Capabilities><Capability>6</Capability></Capabilities>"));
  engine.Answer(8, ScriptedEngine::CommandData("<EngineStatus>1</EngineStatus>"));
  const auto listed = [&]() -> SmartPtr<EngineInfo> {
    for (const auto& info : manager->GetEngines()) {
      if (info->GetIdentify() == engine.Identify()) return info;
    }
    return nullptr;
  };
  ASSERT_TRUE(eventually([&] {
    ScriptedEngine::SendDatagram(engine.Announcement(), ownNetwork ? "224.0.0.251" : "127.0.0.1",
                                 kDiscoveryPort);
    return listed() != nullptr;
  }));

  const SmartPtr<EngineInfo> info = listed();
  const std::string id = info->GetIdentify();
  EXPECT_EQ(info->GetComputerCommandInfo().HostName, L"node");
  EXPECT_EQ(info->GetJobDir(), L"/队列");
  EXPECT_EQ(info->GetEngineStatus(), EngineStatus::Busy);
  EXPECT_EQ(info->GetCacheDirSize(), ~std::uint64_t{0});

  EXPECT_TRUE(manager->PauseSync(id));
  EXPECT_TRUE(manager->SetJobDirSync(id, L"/other"));
  {
    quiltmere::test::LogCapture log;
    EXPECT_FALSE(manager->SetCacheDirSync(id, L"/cache", std::uint64_t{1} << 31));
    EXPECT_THAT(log.Text(), HasSubstr("2147483648"));
  }
  EXPECT_TRUE(manager->SetCacheDirSync(id, L"/cache", info->GetCacheDirSize()));
  EXPECT_TRUE(manager->SetCapabilitySync(id, info->GetCapabilities()));
  EXPECT_TRUE(manager->ResumeSync(id));
  std::vector<std::pair<std::uint32_t, std::string>> commands;
  for (const auto& [code, bytes] : engine.TakeMessages()) {
    if (code == 2 || code >= 16) commands.emplace_back(code, bytes.substr(30));
  }
  using testing::Pair;
  EXPECT_THAT(commands, testing::ElementsAre(Pair(512, ""), Pair(2, HasSubstr(">/other<")),
                                             Pair(128, HasSubstr(">-1<")),
                                             Pair(16, HasSubstr(">6<")), Pair(1024, "")));

  engine.Die();
  EXPECT_TRUE(eventually([&] { return !listed(); }));
}

}  // namespace
}  // namespace quiltmereSDK
