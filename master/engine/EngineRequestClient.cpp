#include "master/engine/EngineRequestClient.h"

#include <utility>

#include "foundation/Guard.h"

namespace quiltmere::master {
namespace {

using Code = EngineCommandType;
using Commands = decltype(EngineInfo::pendingCommands);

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

bool connect(EngineConnection& connection, const EngineInfo& engine) {
  const auto outcome = connection.Open(engine.ip, engine.port);
  if (outcome == EngineConnection::Outcome::Refused) {
    logError("Connect the address :", engine.ip, ":", engine.port, "failed");
  }
  return outcome == EngineConnection::Outcome::Connected;
}

/// Gives the commands that were written and not refused. Engines expect this connection before the
/// one for requests, even when nothing travels on it.
std::set<Code> sendPendingCommands(const EngineInfo& engine, const Commands& commands) {
  EngineConnection connection;
  if (!connect(connection, engine)) return {};
  std::set<Code> delivered;
  for (const auto& [code, notWritten, refused] : kCommandLines) {
    const auto command = commands.find(code);
    if (command == commands.end()) continue;
    if (!connection.Send(BuildRequest(engine.kind, code, command->second.payload))) {
      logError(notWritten);
    } else if (const auto reply = connection.ReceiveReply(); reply && !reply->handled) {
      logError(refused);
    } else {
      delivered.insert(code);
    }
  }
  return delivered;
}

/// Only a request that cannot be written fails; a reply that is of no use leaves its block alone.
bool requestInformation(EngineInfo& engine) {
  EngineConnection connection;
  if (!connect(connection, engine)) {
    engine.responding = false;
    return false;
  }
  const auto request = [&](Code code, auto read, auto& block, const char* notWritten) {
    if (!connection.Send(BuildRequest(engine.kind, code, {}))) return fail(notWritten);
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

EngineRequestClient::EngineRequestClient(EngineClock clock, RefreshHandler onRefreshed)
    : clock_(std::move(clock)), onRefreshed_(std::move(onRefreshed)) {}

bool EngineRequestClient::IsRefreshing(const std::string& identify) const {
  const std::lock_guard lock(mutex_);
  return running_.count(identify) != 0;
}

void EngineRequestClient::ScheduleRefresh(EngineInfo& record) {
  const std::lock_guard lock(mutex_);
  if (!running_.insert(record.identify).second) return;
  pool_.Post([this, record] {
    guarded([&] { RefreshEngine(record); });
    const std::lock_guard lock(mutex_);
    running_.erase(record.identify);
  });
  record.pendingCommands.clear();
}

void EngineRequestClient::RefreshEngine(EngineInfo record) const {
  const Commands commands = std::exchange(record.pendingCommands, {});
  const auto delivered = guarded([&] { return sendPendingCommands(record, commands); });
  const bool refreshed = guarded([&] { return requestInformation(record); });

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

}  // namespace quiltmere::master
