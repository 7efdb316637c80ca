/*
 * Gives SDK callers read access to one engine record, which the object takes over on construction
 * and owns from then on. Getters that copy strings or whole structures run guarded, since copying
 * can throw; the others return plain values or references into the record, which must not outlive
 * this object.
 */
#include "master/engine/EngineInfo.h"

#include <quiltmereSDK/EngineInfo.h>

#include "foundation/Guard.h"

namespace quiltmereSDK {

using quiltmere::guarded;

// Takes the pointer by reference and moves out of it, so the caller's pointer is null afterwards.
EngineInfo::EngineInfo(std::unique_ptr<quiltmere::master::EngineInfo>& record)
    : record_(std::move(record)) {}

// Defined here, where the record's type is complete, as the unique_ptr needs in order to delete
// it.
EngineInfo::~EngineInfo() = default;

std::string EngineInfo::GetIp() const {
  return guarded([&] { return record_->ip; });
}

unsigned short EngineInfo::GetPort() const { return record_->port; }

std::string EngineInfo::GetIdentify() const {
  return guarded([&] { return record_->identify; });
}

ComputerInfo EngineInfo::GetComputerCommandInfo() const {
  return guarded([&] { return record_->computer; });
}

EngineStatus EngineInfo::GetEngineStatus() const { return record_->status.EngineStatus; }

const std::wstring& EngineInfo::GetProjectName() const { return record_->status.ProjectName; }

const std::wstring& EngineInfo::GetCacheDir() const { return record_->computer.CacheDiskDir; }

std::uint64_t EngineInfo::GetCacheDirSize() const {
  // The braces refuse a narrowing conversion, so the build breaks if the field's type stops
  // fitting signed 64 bits.
  return static_cast<std::uint64_t>(std::int64_t{record_->computer.CacheDiskDirSize});
}

const std::vector<TaskType>& EngineInfo::GetCapabilities() const {
  return record_->computer.Capabilities;
}

const std::wstring& EngineInfo::GetJobDir() const { return record_->computer.JobDir; }

}  // namespace quiltmereSDK
