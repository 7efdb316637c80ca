#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <quiltmereSDK/EngineInfo.h>
#include <quiltmereSDK/SmartPtr.h>

namespace quiltmere::master {
class EngineManager;
}

namespace quiltmereSDK {

/// Finds the engines on the local network, and sends them commands. Any thread may call it.
///
/// A command names its engine by EngineInfo::GetIdentify, and waits for the outcome. It is false
/// when the engine refused it or could not be reached, and, after the time-out, when the engine is
/// not listed or stays silent. A command that timed out may still be carried out later. When a
/// later command replaces one that is still waiting (a resume after a pause, a second job folder),
/// both calls return the later one's outcome.
///
/// Engines and clients do not authenticate each other: use this on a network that you trust.
class QUILTMERE_API EngineManager {
 public:
  /// The process's one manager, which lives until the process ends. The first call starts listening
  /// on UDP port 25557; engines appear within a few seconds. Null, with an ERROR line, when that
  /// fails; the next call tries again.
  static EngineManager* Instance();

  /// The engines that answer, ordered by their identify.
  std::vector<SmartPtr<EngineInfo>> GetEngines();

  /// Tells an engine to take no more tasks.
  bool PauseSync(const std::string& identify);
  /// Tells an engine to take tasks again.
  bool ResumeSync(const std::string& identify);
  /// Gives an engine the queue folder to serve, as a path on its own computer.
  bool SetJobDirSync(const std::string& identify, const std::wstring& jobDir);
  /// Gives an engine its cache folder and that folder's size limit. A size above 2,147,483,647 is
  /// refused with an ERROR line, unless it is a negative limit as EngineInfo::GetCacheDirSize gives
  /// it.
  bool SetCacheDirSync(const std::string& identify, const std::wstring& cacheDir,
                       std::uint64_t size);
  /// Tells an engine which kinds of task to take.
  bool SetCapabilitySync(const std::string& identify, const std::vector<TaskType>& capabilities);

  /// Sets how long a command waits: 30 seconds at first, and not at all for 0.
  void SetTimeOut(unsigned int seconds);

 private:
  explicit EngineManager(quiltmere::master::EngineManager* manager);

  static EngineManager* s_instance;

  quiltmere::master::EngineManager* manager_;
};

}  // namespace quiltmereSDK
