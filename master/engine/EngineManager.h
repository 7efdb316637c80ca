#pragma once

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "master/engine/EngineDiscovery.h"
#include "master/engine/EngineRequestClient.h"

namespace quiltmere::master {

/// Keeps the table of live engines, and carries commands to them. Safe on any thread.
///
/// Each housekeeping pass makes a record for every announced engine and has it refreshed. A record
/// whose refresh succeeds is published; one whose refresh fails is tried again for as long as its
/// engine is announced. A command rides on the next refresh of its engine.
class EngineManager {
 public:
  struct Settings {
    std::uint16_t discoveryPort = EngineDiscovery::kUsualPort;
    EngineClock clock = systemTicks;
    std::chrono::milliseconds passInterval = std::chrono::seconds(1);
    EngineDeadlines deadlines = {};
  };

  /// The process's manager, which is never destroyed. Throws when it cannot be made; the next call
  /// tries again.
  static EngineManager* Instance();

  explicit EngineManager(const Settings& settings);
  /// Abandons the refreshes that are running, and waits the few tens of milliseconds that they
  /// take to notice. Their commands learn that they failed.
  ~EngineManager();

  std::uint16_t GetDiscoveryPort() const { return discovery_.GetPort(); }

  /// Copies of the published records, in identify order.
  std::vector<std::unique_ptr<EngineInfo>> GetEngines() const;

  /// One housekeeping pass.
  void UpdateEngines();

  /// Hands a command to the engine's next refresh. `callback` learns true when the engine took the
  /// command and that refresh succeeded. For an engine that is not published it never runs.
  void SendCommand(const std::string& identify, EngineCommandType code, std::string payload,
                   CommandCallback callback);

  /// These send a command and wait for its outcome; false when the time-out comes first.
  bool PauseSync(const std::string& identify);
  bool ResumeSync(const std::string& identify);
  bool SetJobDirSync(const std::string& identify, const JobDirData& block);
  bool SetCacheDirSync(const std::string& identify, const CacheDiskData& block);
  bool SetCapabilitySync(const std::string& identify, const CapabilityData& block);

  void SetTimeOut(std::chrono::milliseconds timeOut) { timeOut_ = timeOut; }

 private:
  using Table = std::map<std::string, EngineInfo>;

  static constexpr std::chrono::seconds kInitialTimeOut{30};

  bool SendAndWait(const std::string& identify, EngineCommandType code, std::string payload = {});
  void HandleRefreshed(EngineInfo record);

  // These need the table mutex held.
  void PublishEngine(EngineInfo record);
  void UnpublishLostEngines();
  void DropDeadRecords();
  /// Takes in the engines announced since the last pass, and refreshes the new ones.
  void AddAnnouncedEngines();

  EngineClock clock_;
  std::atomic<std::chrono::milliseconds> timeOut_{kInitialTimeOut};

  /// Guards the three tables. The mutexes of the discovery and of the request client may be taken
  /// while it is held, never the other way round.
  mutable std::mutex tableMutex_;
  /// Engines whose last refresh succeeded: all that a client sees.
  Table published_;
  /// Records that are being refreshed, or wait for it.
  Table refreshing_;
  /// Records whose commands wait until their engine's record has left `refreshing_`.
  Table backlog_;

  EngineDiscovery discovery_;
  EngineRequestClient requestClient_;
  std::promise<void> stop_;
  std::thread housekeeping_;
};

}  // namespace quiltmere::master
