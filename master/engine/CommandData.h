#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <quiltmereSDK/ComputerInfo.h>

#include "foundation/storage/SemaphoreFile.h"

// The blocks of information that travel to and from an engine, each as a "CommandData" document.

namespace quiltmere::master {

constexpr std::uint16_t kCommandDataVersion = 2;

struct JobDirData {
  std::wstring JobDir;
  quiltmere::LockType LockType = quiltmere::LockType::FileLock;
  std::uint16_t Version = kCommandDataVersion;
};

struct EngineStatusData {
  quiltmereSDK::EngineStatus EngineStatus = quiltmereSDK::EngineStatus::Unknown;
  std::uint8_t EngineTypeMask = 1;
  std::wstring ProjectName;
  std::uint16_t Version = kCommandDataVersion;
};

struct CapabilityData {
  std::vector<quiltmereSDK::TaskType> Capabilities;
  std::uint16_t Version = kCommandDataVersion;
};

struct CacheDiskData {
  std::wstring CacheDiskDir;
  std::int32_t CacheDiskDirSize = 0;
  std::uint16_t Version = kCommandDataVersion;
};

/// False, with the block untouched, when the payload is no "CommandData" document. A field that is
/// missing or malformed keeps its value, but for the capabilities and the command mask, which are
/// then empty.
bool ReadComputerInfoReply(const std::string& payload, quiltmereSDK::ComputerInfo& block);
bool ReadJobDirReply(const std::string& payload, JobDirData& block);
bool ReadEngineStatusReply(const std::string& payload, EngineStatusData& block);
bool ReadCacheDiskReply(const std::string& payload, CacheDiskData& block);

/// The payload of the command that hands an engine this block, or of an engine's reply.
std::string WriteJobDir(const JobDirData& block);
std::string WriteCapability(const CapabilityData& block);
std::string WriteCacheDisk(const CacheDiskData& block);

// The engine's side: its replies, and the command that has no reply of its own. An engine reads the
// other commands with the readers above.
bool ReadCapability(const std::string& payload, CapabilityData& block);
std::string WriteComputerInfo(const quiltmereSDK::ComputerInfo& block);
std::string WriteEngineStatus(const EngineStatusData& block);

}  // namespace quiltmere::master
