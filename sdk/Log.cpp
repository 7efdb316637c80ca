/*
 * Converts the file name to a path and returns the parsed job log as text.
 */
#include <quiltmereSDK/Log.h>

#include "foundation/Guard.h"
#include "foundation/storage/JobLog.h"

namespace quiltmereSDK {

std::wstring Log::ParseLogFile(const std::wstring& file) {
  return quiltmere::guarded([&] { return quiltmere::parseLogFile(quiltmere::toPath(file)); });
}

}  // namespace quiltmereSDK
