#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/Identity.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/text/Encoding.h"
#include "job/FileJobTaskManager.h"
#include "master/engine/EngineManager.h"
#include "tests/master/engine/OwnNetwork.h"
#include "tests/master/engine/ScriptedEngine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

using testing::ElementsAre;

constexpr std::uint16_t kEnginePort = 10481;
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
    Start();
  }

  /// Starts the engine, with at most `files` open at once, taking over the tasks of engines
  /// unheard of for `offline` seconds.
  void Start(rlim_t files = RLIM_INFINITY, const std::string& offline = "3600") {
    const std::string port = std::to_string(kEnginePort);
    const Path folder = QueueFolder();
    engine_.reset();
    engine_ = std::make_unique<test::ChildProcess>([=] {
      if (files != RLIM_INFINITY) {
        const rlimit limit{files, files};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
      }
      execl(QUILTMERE_ENGINE, QUILTMERE_ENGINE, folder.c_str(), port.c_str(), offline.c_str(),
            nullptr);
      return false;
    });
  }

  /// A line of the engine's /proc status, as "VmHWM" in kB; -1 once it has ended.
  long EngineStatus(const std::string& key) const {
    std::ifstream status("/proc/" + std::to_string(engine_->Id()) + "/status");
    std::string line;
    long value = -1;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) return -1;
      if (line.rfind(key + ":", 0) == 0) value = std::stol(line.substr(key.size() + 1));
    }
    return value;
  }

  /// The processor time that the engine has taken so far.
  std::chrono::duration<double> EngineProcessorTime() const {
    std::ifstream stat("/proc/" + std::to_string(engine_->Id()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the program's name, which may hold blanks, from the state on.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int skipped = 0; skipped < 11; ++skipped) fields >> field;
    double userTicks = 0, systemTicks = 0;
    fields >> userTicks >> systemTicks;
    return std::chrono::duration<double>((userTicks + systemTicks) /
                                         static_cast<double>(sysconf(_SC_CLK_TCK)));
  }

  std::size_t EngineFiles() const {
    const auto names = listNames("/proc/" + std::to_string(engine_->Id()) + "/fd");
    return names ? names->size() : 0;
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

// Given an empty list of kinds, which the manager sends as no list at all, the engine takes no
// task.
TEST_F(StandInEngine, TakesNoTaskWhenGivenNoKinds) {
  const auto listed = Listed();
  ASSERT_TRUE(listed) << "the manager never listed the engine";
  ASSERT_TRUE(manager_->SetCapabilitySync(listed->identify, {}));
  const std::wstring job = SubmitRasterJob();
  std::this_thread::sleep_for(kSeveralLooks);
  EXPECT_EQ(StatusOf(job), job::kPlanned);
  EXPECT_TRUE(test::eventually([&] {
    const auto again = Listed();
    return again && again->computer.Capabilities.empty();
  }));
}

// The engine removes the machine files that killed runners left. The nodes folder of a share that
// is away for a moment: the engine writes its machine file again once it is back, and goes on with
// its jobs.
TEST_F(StandInEngine, KeepsItsMachineFileThroughAnOutageOfTheShare) {
  constexpr auto kOutage = std::chrono::milliseconds(2500);
  // Rewritten every second.
  Start(RLIM_INFINITY, "4");
  const Path nodes = queue_->GetLayout().MachineFilePath("m", "h", 1).parent_path();
  const auto announced = [&] {
    const auto names = listNames(nodes);
    return names && !names->empty();
  };
  ASSERT_TRUE(test::eventually(announced));
  // Left by runners that were killed, one of them as it wrote; and one of a runner at work.
  const Path killed = nodes / "killed-host_1.bin", cut = nodes / "cut-host_2.bin.tmp",
             working = nodes / "working-host_3.bin";
  for (const Path& file : {killed, cut, working}) test::writeBytes(file, "host");
  for (const Path& file : {killed, cut}) {
    ASSERT_FALSE(
        setLastWriteTime(file, std::chrono::system_clock::now() - std::chrono::minutes(1)));
  }
  EXPECT_TRUE(test::eventually([&] { return !pathExists(killed) && !pathExists(cut); }));
  EXPECT_TRUE(pathExists(working));

  ASSERT_FALSE(removeAll(nodes));
  std::this_thread::sleep_for(kOutage);
  EXPECT_GT(EngineStatus("VmHWM"), 0) << "the engine ended";
  EXPECT_TRUE(test::eventually(announced));
  const std::wstring job = SubmitRasterJob();
  EXPECT_TRUE(test::eventually([&] { return StatusOf(job) == job::kFailed; }));
}

// The nodes folder replaced by a link while the engine serves the queue: the old files where it
// leads are not taken for those of killed runners and removed, nor is a machine file written
// there. Once the folder is back, the engine goes on.
TEST_F(StandInEngine, RemovesNothingWhereANodesFolderReplacedByALinkLeads) {
  // Rewritten every second, by the engine started here: the one that it replaces left its file.
  Start(RLIM_INFINITY, "4");
  const Path own =
      queue_->GetLayout().MachineFilePath(getMachineID(), getLocalHostName(), kEnginePort);
  const Path nodes = own.parent_path();
  ASSERT_FALSE(removeFile(own));
  ASSERT_TRUE(test::eventually([&] { return pathExists(own); }));
  const Path outside = folder_ / "survey";
  const Path old = outside / "weeks of work.bin";
  test::writeBytes(old, "weeks of work");
  ASSERT_FALSE(setLastWriteTime(old, std::chrono::system_clock::now() - std::chrono::hours(1)));

  const Path aside = folder_ / "nodes aside";
  ASSERT_FALSE(renamePath(nodes, aside));
  ASSERT_EQ(symlink(outside.c_str(), nodes.c_str()), 0);
  std::this_thread::sleep_for(kSeveralLooks * 2);
  EXPECT_GT(EngineStatus("VmHWM"), 0) << "the engine ended";
  EXPECT_THAT(test::namesIn(outside), ElementsAre("weeks of work.bin"));

  ASSERT_FALSE(removeFile(nodes));
  ASSERT_FALSE(renamePath(aside, nodes));
  const std::wstring job = SubmitRasterJob();
  EXPECT_TRUE(test::eventually([&] { return StatusOf(job) == job::kFailed; }));
}

/// A connection to the engine's port on this computer; -1 when it cannot be made.
int connectToEngine() {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kEnginePort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return socket;
  }
  ::close(socket);
  return -1;
}

/// A header that claims the most payload that the engine takes, and says no more.
std::string headerClaiming64KiB() {
  std::string header(30, '\0');
  const std::uint32_t claimed = 64 * 1024, total = claimed + 30, code = 4;
  header[0] = 24;
  std::memcpy(&header[2], &claimed, 4);
  std::memcpy(&header[10], &code, 4);
  std::memcpy(&header[14], &total, 4);
  return header;
}

// Peers that hold connections they never use, reset them at once, or claim payloads that they
// never send: under the usual limit of open files, the engine keeps its machine file fresh, its
// memory and its sockets bounded, stays listed, and goes on with its jobs.
TEST_F(StandInEngine, OutlastsPeersThatHoldResetOrFloodItsConnections) {
  constexpr rlim_t kFileLimit = 1024;
  constexpr int kHeldConnections = 1100, kResets = 2000, kClaims = 3000;
  constexpr long kMostKilobytes = 200 * 1024;
  constexpr std::size_t kMostFiles = 128;
  Start(kFileLimit);
  ASSERT_TRUE(Listed()) << "the manager never listed the engine";
  const long before = EngineStatus("VmHWM");

  const auto start = std::chrono::steady_clock::now();
  std::vector<int> held;
  held.reserve(kHeldConnections + kClaims);
  for (int i = 0; i < kHeldConnections; ++i) held.push_back(connectToEngine());
  for (int i = 0; i < kResets; ++i) {
    const int socket = connectToEngine();
    const linger reset{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(socket);
  }
  const std::string claim = headerClaiming64KiB();
  for (int i = 0; i < kClaims; ++i) {
    const int socket = connectToEngine();
    if (socket >= 0) (void)!::send(socket, claim.data(), claim.size(), MSG_NOSIGNAL);
    held.push_back(socket);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // The claims are in; the engine had time to take them.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_GT(EngineStatus("VmHWM"), 0) << "the engine ended";
  EXPECT_LT(EngineStatus("VmHWM") - before, kMostKilobytes);
  EXPECT_LT(EngineFiles(), kMostFiles);
  const std::wstring job = SubmitRasterJob();
  EXPECT_TRUE(test::eventually([&] { return StatusOf(job) == job::kFailed; }));
  for (const int socket : held) ::close(socket);

  // A peer that has gone takes its socket along at once.
  EXPECT_TRUE(test::eventually([&] { return EngineFiles() < kMostFiles / 4; }))
      << EngineFiles() << " files open";
  EXPECT_TRUE(Listed());
  EXPECT_GT(EngineStatus("VmHWM"), 0) << "the engine ended";
  RecordProperty("seconds", std::to_string(seconds));
  RecordProperty("peakKilobytes", std::to_string(EngineStatus("VmHWM")));
}

// Peers that send requests without end and never read the answers cost the engine little of a core.
TEST_F(StandInEngine, SpendsLittleOnPeersThatNeverReadItsAnswers) {
  constexpr int kPeers = 300;
  constexpr auto kFlood = std::chrono::seconds(3);
  constexpr double kMostShareOfACore = 0.25;
  ASSERT_TRUE(Listed()) << "the manager never listed the engine";
  std::string requests;
  for (int i = 0; i < 64; ++i) {
    std::string request(30, '\0');
    const std::uint32_t total = 30, code = 4;
    request[0] = 24;
    std::memcpy(&request[10], &code, 4);
    std::memcpy(&request[14], &total, 4);
    requests += request;
  }
  std::vector<int> peers;
  peers.reserve(kPeers);
  for (int i = 0; i < kPeers; ++i) peers.push_back(connectToEngine());
  const auto before = EngineProcessorTime();
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < kFlood) {
    for (const int peer : peers)
      (void)!::send(peer, requests.data(), requests.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double share = (EngineProcessorTime() - before) /
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  RecordProperty("shareOfACore", std::to_string(share));
  // A sanitized engine works several times slower.
  if (test::kMemoryIsTheTests) {
    EXPECT_LT(share, kMostShareOfACore);
  }
  for (const int peer : peers) ::close(peer);
  EXPECT_GT(EngineStatus("VmHWM"), 0) << "the engine ended";
}

}  // namespace
}  // namespace quiltmere::master
