#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <quiltmereSDK/TaskType.h>

namespace quiltmereSDK {

/// What an engine reports about itself and its computer. The library only passes the numbers on:
/// their units are the engine's.
struct ComputerInfo {
  std::uint64_t ProcessMemUsage = 0;    ///< Memory used by the engine's process.
  std::uint8_t SystemCpuUsage = 0;      ///< Load of the processors.
  std::uint64_t SystemMemTotal = 0;     ///< Installed memory.
  std::uint64_t SystemMemAvail = 0;     ///< Free memory.
  std::uint8_t SystemGpuUsage = 0;      ///< Load of the graphics processor.
  std::uint64_t SystemGpuMemUsage = 0;  ///< Graphics memory in use.
  std::wstring HostName;                ///< The computer's name.
  std::wstring Product;                 ///< The engine program's name.
  std::string MachineID;                ///< The computer's identity in the job queue.
  std::vector<TaskType> Capabilities;   ///< The kinds of task that the engine takes.
  std::wstring CacheDiskDir;            ///< The engine's cache folder.
  std::int32_t CacheDiskDirSize = 0;    ///< The size limit of that folder.
  std::wstring JobDir;                  ///< The queue folder that the engine serves.
  /// How the engine locks queue files: 0 by file, 1 by folder, 2 by a distributed lock.
  std::int32_t LockType = 0;
  float TempDirDiskAvailableSize = 0;  ///< Free space for temporary files.
  std::uint16_t Version = 0;           ///< The version of this record's form.
  /// The messages that the engine understands, one bit for each; all eleven until it says
  /// otherwise.
  std::int32_t CommandTypeMask = 0x7FF;
  std::int32_t MaxGPUMemoryInMB = 0;  ///< The most graphics memory that the engine will use.
};

/// What an engine says it is doing.
enum class EngineStatus : std::int32_t {
  Unknown = 0,  ///< It has not said.
  Busy = 1,     ///< It is working on a task.
  Idle = 2,     ///< It is waiting for a task.
};

}  // namespace quiltmereSDK
