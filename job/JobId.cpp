#include "job/JobId.h"

#include <algorithm>

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "foundation/text/Log.h"
#include "foundation/text/Text.h"

namespace quiltmere::job {
namespace {

// The suffix of a folder lock's owner file. It counts in every queue, as the lock type may change.
constexpr std::string_view kLongestSuffix = ".folder.lock";
constexpr std::size_t kMaxJobIdBytes =
    kMaxFileNameBytes - kJobFileExtension.size() - kLongestSuffix.size();

}  // namespace

std::wstring makeJobId(const std::wstring& description, const std::wstring& name, const Time& utc) {
  std::string time = formatIsoTime(boost::date_time::c_local_adjustor<Time>::utc_to_local(utc));
  std::replace(time.begin(), time.end(), 'T', '_');
  std::replace(time.begin(), time.end(), ':', '_');
  return description + L'_' + name + L'_' + utf8ToWide(time);
}

std::string jobFileName(const std::wstring& jobId) { return concat(jobId, kJobFileExtension); }

bool checkJobId(const std::wstring& jobId) {
  if (concat(jobId).size() > kMaxJobIdBytes) {
    return fail("job id is longer than ", kMaxJobIdBytes, " bytes:", jobId);
  }
  // Every reader trims the ID that it reads from a job file, which would then name another file.
  if (trimWhitespace(jobId) != jobId) return fail("job id has blanks at its ends:", jobId);
  return isPathComponent(jobFileName(jobId)) || fail("job id is not a file name:", jobId);
}

}  // namespace quiltmere::job
