#include "job/RunInfo.h"

#include "foundation/Identity.h"
#include "foundation/platform/Host.h"
#include "foundation/text/TreeFields.h"

namespace quiltmere::job {
namespace {

template <class Fields, class Self>
void listFields(Fields fields, Self& info) {
  fields("SubmitHost", info.submitHost);
  fields("SubmitUser", info.submitUser);
  fields("SubmitTime", info.submitTime);
  fields("SubmitMachineID", info.submitMachineId);
  fields("RunHost", info.runHost);
  fields("RunUser", info.runUser);
  fields("RunStartTime", info.runStartTime);
  fields("RunEndTime", info.runEndTime);
  fields("RunMachineID", info.runMachineId);
  fields("RunPort", info.runPort);
}

}  // namespace

void RunInfo::StampSubmit() {
  submitHost = getLocalHostName();
  submitUser = getCurrentUserName();
  submitTime = utcNow();
  submitMachineId = getMachineID();
}

void RunInfo::StampRun(std::int32_t port) {
  ClearRunTimes();
  runHost = getLocalHostName();
  runUser = getCurrentUserName();
  runStartTime = utcNow();
  runPort = port;
  runMachineId = getMachineID();
}

void RunInfo::SetRunEndTime(boost::optional<Time>& time) {
  runEndTime = time.value_or_eval(utcNow);
  time = boost::none;
}

void RunInfo::SetRunEndTime() { runEndTime = utcNow(); }

void RunInfo::ClearRunTimes() { runStartTime = runEndTime = Time(); }

bool readTree(const Tree& node, RunInfo& info) {
  listFields(FieldReader(node), info);
  return true;
}

void writeTree(Tree& node, const RunInfo& info) { listFields(FieldWriter(node), info); }

}  // namespace quiltmere::job
