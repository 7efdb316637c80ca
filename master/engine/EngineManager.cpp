#include "master/engine/EngineManager.h"

#include "foundation/Containers.h"
#include "foundation/Guard.h"

namespace quiltmere::master {

EngineManager* EngineManager::Instance() {
  static EngineManager* const instance = new EngineManager(Settings());
  return instance;
}

EngineManager::EngineManager(const Settings& settings)
    : clock_(settings.clock),
      discovery_(settings.discoveryPort, settings.clock),
      requestClient_(
          settings.clock, [this](EngineInfo record) { HandleRefreshed(std::move(record)); },
          settings.deadlines),
      housekeeping_([this, interval = settings.passInterval, stopped = stop_.get_future()] {
        while (stopped.wait_for(interval) == std::future_status::timeout) {
          guarded([this] { UpdateEngines(); });
        }
      }) {}

EngineManager::~EngineManager() {
  stop_.set_value();
  housekeeping_.join();
}

std::vector<std::unique_ptr<EngineInfo>> EngineManager::GetEngines() const {
  const std::lock_guard lock(tableMutex_);
  std::vector<std::unique_ptr<EngineInfo>> engines;
  engines.reserve(published_.size());
  for (const auto& [identify, record] : published_) {
    engines.push_back(std::make_unique<EngineInfo>(record));
  }
  return engines;
}

void EngineManager::UpdateEngines() {
  discovery_.RetryJoin();
  discovery_.AdmitWaiting();
  const std::lock_guard lock(tableMutex_);
  UnpublishLostEngines();
  DropDeadRecords();
  // Takes over exactly those records whose engine has none there yet.
  refreshing_.merge(backlog_);
  AddAnnouncedEngines();
  for (auto& [identify, record] : refreshing_) requestClient_.ScheduleRefresh(record);
}

void EngineManager::UnpublishLostEngines() {
  for (const auto& [identify, record] : refreshing_) {
    if (!record.responding) published_.erase(identify);
  }
  const Ticks now = clock_();
  eraseIf(published_, [&](const EngineInfo& record) { return record.IsExpired(now); });
}

void EngineManager::DropDeadRecords() {
  eraseIf(refreshing_, [&](const EngineInfo& record) {
    return record.lastRefreshFailed && !requestClient_.IsRefreshing(record.identify) &&
           !discovery_.ConfirmAnnounced(record.ip, record.port);
  });
}

void EngineManager::AddAnnouncedEngines() {
  for (const EngineAnnouncement& announcement : discovery_.GetAnnouncements()) {
    if (refreshing_.size() >= kMaxEngines) return;
    EngineInfo record(announcement.address, announcement.port, announcement.kind);
    if (const auto listed = published_.find(record.identify); listed != published_.end()) {
      record.lastTurn = listed->second.lastTurn;
    }
    // New engines are refreshed newest first, in the order in which their records reach the
    // request client: those heard together in one pass go to it in the order they were heard.
    const auto [entry, added] = refreshing_.try_emplace(record.identify, std::move(record));
    if (added) requestClient_.ScheduleRefresh(entry->second);
  }
}

void EngineManager::HandleRefreshed(EngineInfo record) {
  const std::lock_guard lock(tableMutex_);
  discovery_.NoteRefresh(record.ip, record.port, !record.lastRefreshFailed);
  if (record.lastRefreshFailed) {
    refreshing_.at(record.identify) = std::move(record);
  } else {
    PublishEngine(std::move(record));
  }
}

void EngineManager::PublishEngine(EngineInfo record) {
  const std::string identify = record.identify;
  published_.insert_or_assign(identify, std::move(record));
  refreshing_.erase(identify);
}

void EngineManager::SendCommand(const std::string& identify, EngineCommandType code,
                                std::string payload, CommandCallback callback) {
  const std::lock_guard lock(tableMutex_);
  auto waiting = backlog_.find(identify);
  if (waiting == backlog_.end()) {
    const auto known = published_.find(identify);
    if (known == published_.end()) return;
    const EngineInfo& engine = known->second;
    waiting = backlog_.try_emplace(identify, engine.ip, engine.port, engine.kind).first;
  }
  waiting->second.AddCommand(code, std::move(payload), std::move(callback));

  if (refreshing_.count(identify) == 0 && !requestClient_.IsRefreshing(identify)) {
    requestClient_.ScheduleRefresh(refreshing_.insert(backlog_.extract(waiting)).position->second);
  } else if (requestClient_.JoinWaitingRefresh(waiting->second)) {
    // A plain refresh that has not begun, behind those of other engines, takes the command along.
    backlog_.erase(waiting);
  }
}

bool EngineManager::SendAndWait(const std::string& identify, EngineCommandType code,
                                std::string payload) {
  // Shared, because the callback may run long after this call has given up.
  const auto outcome = std::make_shared<std::promise<bool>>();
  auto result = outcome->get_future();
  SendCommand(identify, code, std::move(payload),
              [outcome](bool succeeded) { outcome->set_value(succeeded); });
  return result.wait_for(timeOut_.load()) == std::future_status::ready && result.get();
}

bool EngineManager::PauseSync(const std::string& identify) {
  return SendAndWait(identify, EngineCommandType::SetEnginePause);
}

bool EngineManager::ResumeSync(const std::string& identify) {
  return SendAndWait(identify, EngineCommandType::SetEngineResume);
}

bool EngineManager::SetJobDirSync(const std::string& identify, const JobDirData& block) {
  return SendAndWait(identify, EngineCommandType::SetJobDir, WriteJobDir(block));
}

bool EngineManager::SetCacheDirSync(const std::string& identify, const CacheDiskData& block) {
  return SendAndWait(identify, EngineCommandType::CheckDisk, WriteCacheDisk(block));
}

bool EngineManager::SetCapabilitySync(const std::string& identify, const CapabilityData& block) {
  return SendAndWait(identify, EngineCommandType::BaCap, WriteCapability(block));
}

}  // namespace quiltmere::master
