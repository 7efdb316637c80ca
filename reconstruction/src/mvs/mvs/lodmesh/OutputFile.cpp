#include "mvs/lodmesh/OutputFile.h"

#include "foundation/storage/OFStream.h"
#include "foundation/text/Log.h"

namespace quiltmere::mvs {

bool writeOutputFile(const Path& file, std::string_view content, std::string_view openFailure,
                     std::string_view writeFailure) {
  OFStream stream(file);
  if (!stream.is_open()) return fail(openFailure);
  stream.write(content.data(), content.size());
  if (stream.Close()) return true;
  if (!writeFailure.empty()) logError(writeFailure);
  return false;
}

}  // namespace quiltmere::mvs
