#include "master/engine/EngineRequestClient.h"

#include <algorithm>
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
                                   const EngineDeadlines& deadlines,
                                   const std::atomic<bool>& stopping, Trouble& trouble) {
  EngineConnection connection(deadlines, &stopping);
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

/// An engine shows itself as one by answering in time, and with at least one "CommandData"
/// document. A request it refuses leaves its block alone, as does an empty answer; an answer that
/// is no such document, or that does not arrive, fails the refresh, since whatever sent it is no
/// engine, or not one that can be used.
bool requestInformation(EngineInfo& engine, const EngineDeadlines& deadlines,
                        const std::atomic<bool>& stopping, Trouble& trouble) {
  EngineConnection connection(deadlines, &stopping);
  if (!connect(connection, engine, trouble)) {
    engine.responding = false;
    return false;
  }
  int documents = 0;
  const auto request = [&](Code code, auto read, auto& block, const char* failed) {
    const bool answered = [&] {
      if (!connection.Send(BuildRequest(engine.kind, code, {}))) return false;
      const auto reply = connection.ReceiveReply();
      if (!reply) return false;
      if (!reply->handled || reply->payload.empty()) return true;
      if (!read(reply->payload, block)) return false;
      ++documents;
      return true;
    }();
    if (!answered) trouble.Note(failed);
    return answered;
  };
  return request(Code::ComputerInfo, ReadComputerInfoReply, engine.computer,
                 "Request ComputerInfo failed") &&
         request(Code::JobDir, ReadJobDirReply, engine.jobFolder, "Request JobDir failed") &&
         request(Code::EngineStatusInfo, ReadEngineStatusReply, engine.status,
                 "Request EngineStatusInfo failed") &&
         (!engine.Supports(Code::CacheDiskInfo) ||
          request(Code::CacheDiskInfo, ReadCacheDiskReply, engine.cacheFolder,
                  "Request CacheDiskInfo failed")) &&
         documents > 0;
}

}  // namespace

EngineRequestClient::EngineRequestClient(EngineClock clock, RefreshHandler onRefreshed,
                                         const EngineDeadlines& deadlines)
    : clock_(std::move(clock)), onRefreshed_(std::move(onRefreshed)), deadlines_(deadlines) {}

EngineRequestClient::~EngineRequestClient() { stopping_ = true; }

bool EngineRequestClient::IsRefreshing(const std::string& identify) const {
  const std::lock_guard lock(mutex_);
  return running_.count(identify) != 0;
}

void EngineRequestClient::ScheduleRefresh(EngineInfo& record) {
  {
    const std::lock_guard lock(mutex_);
    if (!running_.insert(record.identify).second) return;
    if (record.pendingCommands.empty()) {
      const auto turn = static_cast<std::int64_t>(record.lastTurn);
      waiting_.emplace(turn == 0 ? -++newcomers_ : turn, record);
    } else {
      commanded_.push_back(record);
    }
  }
  record.pendingCommands.clear();
  pool_.Post([this] { RefreshNext(); });
}

bool EngineRequestClient::JoinWaitingRefresh(EngineInfo& carrier) {
  const std::lock_guard lock(mutex_);
  const auto waiting = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& entry) {
    return entry.second.identify == carrier.identify;
  });
  if (waiting == waiting_.end()) return false;
  EngineInfo record = std::move(waiting_.extract(waiting).mapped());
  for (auto& [code, command] : std::exchange(carrier.pendingCommands, {})) {
    for (auto& callback : command.callbacks) record.AddCommand(code, command.payload, callback);
  }
  commanded_.push_back(std::move(record));
  return true;
}

void EngineRequestClient::RefreshNext() {
  std::unique_lock lock(mutex_);
  EngineInfo record = [this] {
    if (commanded_.empty()) return std::move(waiting_.extract(waiting_.begin()).mapped());
    EngineInfo first = std::move(commanded_.front());
    commanded_.pop_front();
    return first;
  }();
  record.lastTurn = static_cast<std::uint64_t>(++lastTurn_);
  lock.unlock();

  const std::string identify = record.identify;
  guarded([&] { RefreshEngine(std::move(record)); });
  lock.lock();
  running_.erase(identify);
}

void EngineRequestClient::RefreshEngine(EngineInfo record) const {
  const Commands commands = std::exchange(record.pendingCommands, {});
  Trouble trouble;
  const auto delivered = guarded(
      [&] { return SendPendingCommands(record, commands, deadlines_, stopping_, trouble); });
  const bool refreshed =
      guarded([&] { return requestInformation(record, deadlines_, stopping_, trouble); });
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
