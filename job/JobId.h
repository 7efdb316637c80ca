#pragma once

#include <string>
#include <string_view>

#include "foundation/text/TreeTime.h"

namespace quiltmere::job {

inline constexpr std::string_view kJobFileExtension = ".work";

/// As AT_Block_1_2020-12-25_10_55_25, with the time as this computer's clock shows it.
std::wstring makeJobId(const std::wstring& description, const std::wstring& name, const Time& utc);

std::string jobFileName(const std::wstring& jobId);

/// Whether the ID can name a job file, and the lock and part files beside it. Logs when it cannot.
bool checkJobId(const std::wstring& jobId);

}  // namespace quiltmere::job
