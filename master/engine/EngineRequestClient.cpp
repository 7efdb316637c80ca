#include "master/engine/EngineRequestClient.h"

#include <utility>

#include "foundation/Containers.h"
#include "foundation/Guard.h"
#include "master/engine/EngineDiscovery.h"

namespace quiltmere::master {
namespace {

using Code = EngineCommandType;
using Commands = decltype(EngineInfo::pendingCommands);

constexpr std::chrono::minutes kQuietTime{1};

struct CommandLines {
  Code code;
  const char* notWritten;
  const char* refused;
};

constexpr CommandLines kCommandLines[] = {
    {Code::SetJobDir, "Write SetJobDirData Failed", "Read SetJobDirData Failed"},
    {Code::BaCap, "Write BaCapData failed!", "Read BaCapData failed!"},
    {Code::CheckDisk, "Write chekcDiskData failed", "Read chekcDiskData failed"},
    {Code::SetEnginePause, "Write SetEnginePause failed", "Read SetEnginePause failed"},
    {Code::SetEngineResume, "Write SetEngineResume failed", "Read SetEngineResume failed"}};

/// The first thing that went wrong in one refresh.
struct Trouble {
  void Note(std::string text) {
    if (line.empty()) line = std::move(text);
  }
  std::string line;
};

bool connect(EngineConnection& connection, const EngineInfo& engine, Trouble& trouble) {
  const auto outcome = connection.Open(engine.ip, engine.port);
  if (outcome == EngineConnection::Outcome::Refused) {
    trouble.Note(concat("Connect the address :", engine.ip, ":", engine.port, "failed"));
  }
  return outcome == EngineConnection::Outcome::Connected;
}

/// Gives the commands that the engine confirmed. One that it read without answering may have been
/// lost on the way, so it counts as failed. Engines expect this connection before the one for
/// requests, even when nothing travels on it.
std::set<Code> SendPendingCommands(const EngineInfo& engine, const Commands& commands,
                                   const EngineDeadlines& deadlines, Trouble& trouble) {
  EngineConnection connection(deadlines);
  if (!connect(connection, engine, trouble)) return {};
  std::set<Code> delivered;
  for (const auto& [code, notWritten, refused] : kCommandLines) {
    const auto command = commands.find(code);
    if (command == commands.end()) continue;
    if (!connection.Send(BuildRequest(engine.kind, code, command->second.payload))) {
      logError(notWritten);
    } else if (const auto reply = connection.ReceiveReply(); !reply || !reply->handled) {
      logError(refused);
    } else {
      delivered.insert(code);
    }
  }
  return delivered;
}

/// Only a request that cannot be written fails; a reply that is of no use leaves its block alone.
/// A reply that misses its deadline ends the connection, and with it the refresh.
bool requestInformation(EngineInfo& engine, const EngineDeadlines& deadlines, Trouble& trouble) {
  EngineConnection connection(deadlines);
  if (!connect(connection, engine, trouble)) {
    engine.responding = false;
    return false;
  }
  const auto request = [&](Code code, auto read, auto& block, const char* notWritten) {
    if (!connection.Send(BuildRequest(engine.kind, code, {}))) {
      trouble.Note(notWritten);
      return false;
    }
    const auto reply = connection.ReceiveReply();
    if (reply && reply->handled) read(reply->payload, block);
    return true;
  };
  return request(Code::ComputerInfo, ReadComputerInfoReply, engine.computer,
                 "Request ComputerInfo failed") &&
         request(Code::JobDir, ReadJobDirReply, engine.jobFolder, "Request JobDir failed") &&
         request(Code::EngineStatusInfo, ReadEngineStatusReply, engine.status,
                 "Request EngineStatusInfo failed") &&
         (!engine.Supports(Code::CacheDiskInfo) ||
          request(Code::CacheDiskInfo, ReadCacheDiskReply, engine.cacheFolder,
                  "Request CacheDiskInfo failed"));
}

}  // namespace

EngineRequestClient::EngineRequestClient(EngineClock clock, RefreshHandler onRefreshed,
                                         const EngineDeadlines& deadlines)
    : clock_(std::move(clock)), onRefreshed_(std::move(onRefreshed)), deadlines_(deadlines) {}

bool EngineRequestClient::IsRefreshing(const std::string& identify) const {
  const std::lock_guard lock(mutex_);
  return running_.count(identify) != 0;
}

void EngineRequestClient::ScheduleRefresh(EngineInfo& record, Urgency urgency) {
  {
    const std::lock_guard lock(mutex_);
    if (!running_.insert(record.identify).second) return;
    (urgency == Urgency::Soon ? soon_ : later_).push_back(record);
  }
  record.pendingCommands.clear();
  pool_.Post([this] { RefreshNext(); });
}

void EngineRequestClient::RefreshNext() {
  std::unique_lock lock(mutex_);
  std::deque<EngineInfo>& queue = soon_.empty() ? later_ : soon_;
  EngineInfo record = std::move(queue.front());
  queue.pop_front();
  lock.unlock();

  const std::string identify = record.identify;
  guarded([&] { RefreshEngine(std::move(record)); });
  lock.lock();
  running_.erase(identify);
}

void EngineRequestClient::RefreshEngine(EngineInfo record) const {
  const Commands commands = std::exchange(record.pendingCommands, {});
  Trouble trouble;
  const auto delivered =
      guarded([&] { return SendPendingCommands(record, commands, deadlines_, trouble); });
  const bool refreshed = guarded([&] { return requestInformation(record, deadlines_, trouble); });
  Report(record.identify, trouble.line);

  record.lastRefreshFailed = !refreshed;
  if (refreshed) {
    record.responding = true;
    record.lastRefresh = clock_();
  }
  onRefreshed_(std::move(record));
  for (const auto& [code, command] : commands) {
    for (const auto& callback : command.callbacks)
      callback(refreshed && delivered.count(code) != 0);
  }
}

void EngineRequestClient::Report(const std::string& identify, const std::string& line) const {
  if (line.empty()) return;
  const Ticks now = clock_();
  {
    const std::lock_guard lock(reportsMutex_);
    const auto [last, first] = reported_.try_emplace(identify, now);
    if (!first && now - last->second < kQuietTime) return;
    last->second = now;
    if (reported_.size() > kMaxEngines) {
      eraseIf(reported_, [&](Ticks time) { return now - time >= kQuietTime; });
    }
  }
  logError(line);
}

}  // namespace quiltmere::master
