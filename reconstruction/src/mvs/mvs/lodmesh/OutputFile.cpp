/*
 * Writes an output file through one common path: text content is wrapped in a callback, and the
 * callback fills a buffered writer over the stream.
 */
#include "mvs/lodmesh/OutputFile.h"

#include "foundation/storage/OFStream.h"
#include "foundation/text/Log.h"

namespace quiltmere::mvs {

bool writeOutputFile(const Path& file, std::string_view content, std::string_view openFailure,
                     std::string_view writeFailure) {
  return writeOutputFile(
      file, [content](BinaryWriter& out) { out.WriteBytes(content); }, openFailure, writeFailure);
}

bool writeOutputFile(const Path& file, const std::function<void(BinaryWriter&)>& write,
                     std::string_view openFailure, std::string_view writeFailure) {
  OFStream stream(file);
  if (!stream.is_open()) return fail(openFailure);
  BinaryWriter out(stream);
  write(out);
  const bool passedOn = out.Flush();
  // `Close` stands first so that it runs even when the flush failed; success needs both.
  if (stream.Close() && passedOn) return true;
  if (!writeFailure.empty()) logError(writeFailure);
  return false;
}

}  // namespace quiltmere::mvs
