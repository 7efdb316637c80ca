#include "master/engine/CommandData.h"

#include "foundation/text/TreeFields.h"
#include "foundation/text/TreeLists.h"
#include "foundation/text/TreeText.h"

namespace quiltmere::master {
namespace {

constexpr char kRoot[] = "CommandData";
constexpr ListKeys kCapabilities = {"Capabilities", "Capability"};

/// Every block begins with its version; `readRest` takes it from there.
template <class Block, class Reader>
bool readPayload(const std::string& payload, Block& block, const Reader& readRest) {
  const auto document = parseXml(payload);
  const Tree* node = document ? findChild(*document, kRoot) : nullptr;
  if (!node) return false;
  readTreeValue(*node, "Version", block.Version);
  readRest(*node);
  return true;
}

template <class Block, class Writer>
std::string writePayload(const Block& block, const Writer& writeRest) {
  Tree document;
  Tree& node = addChild(document, kRoot);
  addTreeValue(node, "Version", block.Version);
  writeRest(node);
  return formatXml(document);
}

template <class Block>
void readJobFolder(const Tree& node, Block& block) {
  readTreeValue(node, "JobDir", block.JobDir);
  if (std::wstring name; readTreeValue(node, "LockType", name)) {
    block.LockType = static_cast<decltype(block.LockType)>(lockTypeFromString(name));
  }
}

template <class Fields, class Block>
void listComputerFields(Fields& fields, Block& block) {
  fields("ProcessMemUsage", block.ProcessMemUsage);
  fields("SystemCpuUsage", block.SystemCpuUsage);
  fields("SystemMemTotal", block.SystemMemTotal);
  fields("SystemMemAvail", block.SystemMemAvail);
  fields("SystemGpuUsage", block.SystemGpuUsage);
  fields("SystemGpuMemUsage", block.SystemGpuMemUsage);
  fields("HostName", block.HostName);
  fields("Product", block.Product);
  fields("MachineID", block.MachineID);
  fields("TempDirDiskAvailableSize", block.TempDirDiskAvailableSize);
  fields("MaxGPUMemoryInMB", block.MaxGPUMemoryInMB);
}

template <class Block>
void writeJobFolder(Tree& node, const Block& block) {
  addTreeValue(node, "JobDir", block.JobDir);
  addTreeValue(node, "LockType", lockTypeToString(static_cast<LockType>(block.LockType)));
}

template <class Fields, class Block>
void listCacheFields(Fields fields, Block& block) {
  fields("CacheDiskDir", block.CacheDiskDir);
  fields("CacheDiskDirSize", block.CacheDiskDirSize);
}

}  // namespace

bool ReadComputerInfoReply(const std::string& payload, quiltmereSDK::ComputerInfo& block) {
  return readPayload(payload, block, [&](const Tree& node) {
    FieldReader fields(node);
    listComputerFields(fields, block);
    if (!readTreeValue(node, "CommandTypeMask", block.CommandTypeMask)) block.CommandTypeMask = 0;
    readTreeValues(node, kCapabilities, block.Capabilities);
    listCacheFields(fields, block);
    readJobFolder(node, block);
  });
}

bool ReadJobDirReply(const std::string& payload, JobDirData& block) {
  return readPayload(payload, block, [&](const Tree& node) { readJobFolder(node, block); });
}

bool ReadEngineStatusReply(const std::string& payload, EngineStatusData& block) {
  return readPayload(payload, block, [&](const Tree& node) {
    readTreeValue(node, "EngineTypeMask", block.EngineTypeMask);
    readTreeValue(node, "ProjectName", block.ProjectName);
    readTreeValue(node, "EngineStatus", block.EngineStatus);
  });
}

bool ReadCacheDiskReply(const std::string& payload, CacheDiskData& block) {
  return readPayload(payload, block,
                     [&](const Tree& node) { listCacheFields(FieldReader(node), block); });
}

bool ReadCapability(const std::string& payload, CapabilityData& block) {
  return readPayload(payload, block, [&](const Tree& node) {
    readTreeValues(node, kCapabilities, block.Capabilities);
  });
}

std::string WriteComputerInfo(const quiltmereSDK::ComputerInfo& block) {
  return writePayload(block, [&](Tree& node) {
    FieldWriter fields(node);
    listComputerFields(fields, block);
    addTreeValue(node, "CommandTypeMask", block.CommandTypeMask);
    addTreeValues(node, kCapabilities, block.Capabilities);
    listCacheFields(fields, block);
    writeJobFolder(node, block);
  });
}

std::string WriteEngineStatus(const EngineStatusData& block) {
  return writePayload(block, [&](Tree& node) {
    addTreeValue(node, "EngineTypeMask", block.EngineTypeMask);
    addTreeValue(node, "ProjectName", block.ProjectName);
    addTreeValue(node, "EngineStatus", block.EngineStatus);
  });
}

std::string WriteJobDir(const JobDirData& block) {
  return writePayload(block, [&](Tree& node) { writeJobFolder(node, block); });
}

std::string WriteCapability(const CapabilityData& block) {
  return writePayload(block,
                      [&](Tree& node) { addTreeValues(node, kCapabilities, block.Capabilities); });
}

std::string WriteCacheDisk(const CacheDiskData& block) {
  return writePayload(block, [&](Tree& node) { listCacheFields(FieldWriter(node), block); });
}

}  // namespace quiltmere::master
