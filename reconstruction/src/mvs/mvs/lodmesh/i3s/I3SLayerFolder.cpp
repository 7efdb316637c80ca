/*
 * Sends JSON documents and raw bytes alike through `SaveBytes`, which writes the file and then
 * records it in the caller's list.
 */
#include "mvs/lodmesh/i3s/I3SLayerFolder.h"

#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/OutputFile.h"

namespace quiltmere::mvs {

bool I3SLayerFolder::SaveJson(const Path& relativePath, const Tree& document, JsonLayout layout) {
  const auto text = formatJson(document, layout);
  return text ? SaveBytes(relativePath, *text) : fail("serialize json failed");
}

bool I3SLayerFolder::SaveBytes(const Path& relativePath, std::string_view bytes) {
  const Path file = folder_ / relativePath;
  if (!createParentDirectories(file) ||
      !writeOutputFile(file, bytes, concat("open file failed:", file))) {
    return false;
  }
  // Reached only once the file is written, so a failed write leaves no pair behind.
  filePairs_.emplace_back(file, archivePrefix_ / relativePath);
  return true;
}

}  // namespace quiltmere::mvs
