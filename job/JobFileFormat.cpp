/*
 * Turns a document tree into the bytes of a queue file and back. Saving formats the tree as XML,
 * compresses it, frames the stream, enciphers it if asked and puts the magic in front; loading
 * undoes these steps in reverse. `MaxQueueFileBytes` bounds both the file as read and the text it
 * inflates to.
 */
#include <limits>

#include "foundation/platform/FileSystem.h"
#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/Gzip.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeText.h"
#include "job/Job.h"
#include "job/QueueSettings.h"

// The magic is never enciphered. The payload after it is a reserved int32, the int32 length of a
// gzip stream, and that stream.

namespace quiltmere::job {
namespace {

constexpr std::string_view kMagic = "zip";

bool readPayload(std::string_view payload, const Path& path, Tree& tree, Storage storage) {
  BinaryReader reader(payload);
  // The reserved number matters only when enciphered, where a negative one refuses the payload;
  // otherwise it is read just to reach the length.
  if (reader.Read<std::int32_t>() < 0 && storage == Storage::Enciphered) {
    return fail("encrypt file is bad2:", path);
  }
  const std::string gzip = reader.ReadText(reader.ReadCount<std::int32_t>(1));
  if (!reader.Ok()) return fail("encrypt file is bad3:", path);

  const std::size_t limit = MaxQueueFileBytes();
  // A small stream can inflate to a huge text, so the limit on the file's size is not enough.
  const auto text = gzipInflateAtMost(gzip, limit);
  if (!text) return fail("job file inflates beyond ", limit, " bytes:", path);
  auto document = parseXml(*text);
  if (!document || document->empty())
    return fail("Load Property Tree Failed,Parse XML Failed:", path);
  clearInnerNodeData(*document);
  // Swapped in last, so a payload that fails leaves the caller's tree as it was.
  tree.swap(*document);
  return true;
}

}  // namespace

bool Job::LoadZippedPropertyTree(const Path& path, Tree& tree, Storage storage, bool* notRead) {
  const std::size_t limit = MaxQueueFileBytes();
  bool tooLarge = false;
  std::error_code error;
  const auto bytes = readFileAtMost(path, limit, &tooLarge, &error);
  // A file over the limit counts as damaged, not as unread. Once the bytes are there this is
  // false, also when deciphering or parsing then fails.
  if (notRead) *notRead = !bytes && !tooLarge;
  if (tooLarge) return fail("job file is larger than ", limit, " bytes:", path);
  if (!bytes) {
    return fail("open job file failed:", path, " is exists:", probePath(path) ? 0 : 1,
                ",error:", error.message());
  }
  if (bytes->size() < kMagic.size()) return fail("fs fail:", path);
  // Case is ignored, so "ZIP" passes too. A file without the magic is handed on by its path, to be
  // loaded as the older form.
  if (toLowerAscii(bytes->substr(0, kMagic.size())) != kMagic) {
    return loadPropertyTree(path, tree, storage, {limit});
  }
  std::optional<std::string> payload = bytes->substr(kMagic.size());
  if (storage == Storage::Enciphered) payload = decipher(*payload);
  return payload ? readPayload(*payload, path, tree, storage) : fail("encrypt file is bad:", path);
}

bool Job::LoadZippedPropertyTreeAtomic(const Path& path, LockType lockType, Tree& tree,
                                       Storage storage, Timeout timeout) {
  SemaphoreFile lock(path, lockType);
  return lock.Lock(LockMode::Shared, timeout)
             ? LoadZippedPropertyTree(path, tree, storage)
             : fail("LoadZippedPropertyTreeAtomic Failed,lock failed:", path);
}

bool Job::SaveZippedPropertyTree(const Path& path, const Tree& tree, Storage storage) {
  std::string gzip;
  try {
    gzip = gzipCompress(formatXml(tree));
  } catch (const std::exception& error) {
    return fail("write_xml failed:", error.what());
  }
  const auto bytes = ZippedFileAround(gzip, storage);
  return bytes ? saveFile(path, *bytes) : fail("filtering stream write failed");
}

std::optional<std::string> Job::ZippedFileAround(std::string_view gzip, Storage storage) {
  // The length field is an int32, which a stream of more than 2147483647 bytes would overflow.
  if (gzip.empty() || gzip.size() > std::size_t{std::numeric_limits<std::int32_t>::max()}) {
    return std::nullopt;
  }
  BinaryWriter writer;
  writer.Write(std::int32_t{0});
  writer.Write(static_cast<std::int32_t>(gzip.size()));
  writer.WriteBytes(gzip);
  std::optional<std::string> payload = writer.TakeBytes();
  if (storage == Storage::Enciphered) payload = encipher(*payload);
  if (!payload) return std::nullopt;
  // A plain gzip stream of 20 bytes gives 3 + 4 + 4 + 20 = 31 bytes.
  return concat(kMagic, *payload);
}

bool Job::SaveZippedPropertyTreeByPartFile(const Tree& tree, const Path& path, Storage storage) {
  PartFile part(path);
  // `Finish` is called only once the whole tree has been written to the temporary path.
  return SaveZippedPropertyTree(part.GetTempPath(), tree, storage) &&
         (part.Finish() || fail("part file finish failed:", part.GetTempPath()));
}

}  // namespace quiltmere::job
