#pragma once

#include <cstdint>
#include <string>

#include "foundation/text/TreeTime.h"

namespace quiltmere::job {

/// The port of a runner that has named no other.
constexpr std::int32_t kDefaultRunnerPort = 10101;

/// Who submitted a job or task, and who runs it. Times are UTC, in whole seconds, and are no date
/// until they are stamped.
struct RunInfo {
  /// Records this computer and user as the submitter, now.
  void StampSubmit();
  /// Records the runner at `port` of this computer as having begun now, and not ended.
  void StampRun(std::int32_t port);
  /// Records the end at `time`, which is used up, or else now.
  void SetRunEndTime(boost::optional<Time>& time);
  void SetRunEndTime();
  void ClearRunTimes();

  std::string submitHost;
  std::string submitMachineId;
  std::wstring submitUser;
  Time submitTime;
  std::string runHost;
  std::wstring runUser;
  std::string runMachineId;
  std::int32_t runPort = kDefaultRunnerPort;
  Time runStartTime;
  Time runEndTime;
};

bool readTree(const Tree& node, RunInfo& info);
void writeTree(Tree& node, const RunInfo& info);

}  // namespace quiltmere::job
