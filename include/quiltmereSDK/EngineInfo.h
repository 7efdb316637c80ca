#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <quiltmereSDK/ComputerInfo.h>
#include <quiltmereSDK/SmartReferenced.h>

namespace quiltmere::master {
struct EngineInfo;
}

namespace quiltmereSDK {

/// One engine as it was when EngineManager::GetEngines was called. It never changes, and the
/// references that it returns are valid for as long as it lives.
class QUILTMERE_API EngineInfo : public SmartReferenced {
 public:
  /// The engine's IPv4 address, in dotted decimal.
  std::string GetIp() const;
  /// The TCP port on which the engine takes requests.
  unsigned short GetPort() const;
  /// "address:port": the name by which the commands of EngineManager know the engine.
  std::string GetIdentify() const;

  /// Everything that the engine reported about its computer.
  ComputerInfo GetComputerCommandInfo() const;
  /// Whether the engine is busy.
  EngineStatus GetEngineStatus() const;
  /// The project that the engine is working for; empty when it names none.
  const std::wstring& GetProjectName() const;
  /// The engine's cache folder, as a path on its own computer.
  const std::wstring& GetCacheDir() const;
  /// The size limit of the cache folder. The engine reports 32 bits with a sign, so a negative
  /// limit comes back as 2^64 less its magnitude.
  std::uint64_t GetCacheDirSize() const;
  /// The kinds of task that the engine takes.
  const std::vector<TaskType>& GetCapabilities() const;
  /// The queue folder that the engine serves, as a path on its own computer.
  const std::wstring& GetJobDir() const;

 protected:
  /// Takes the record out of `record`.
  explicit EngineInfo(std::unique_ptr<quiltmere::master::EngineInfo>& record);
  ~EngineInfo() override;

 private:
  friend class EngineManager;

  std::unique_ptr<quiltmere::master::EngineInfo> record_;
};

}  // namespace quiltmereSDK
