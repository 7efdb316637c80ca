#include "foundation/storage/TreeFile.h"

#include <fstream>

#include "foundation/storage/Container.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/OFStream.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeText.h"

namespace quiltmere {

bool loadPropertyTree(const Path& file, Tree& tree, Storage storage,
                      const DocumentCeilings& ceilings) {
  bool tooLarge = false;
  auto text = readFileAtMost(file, ceilings.bytes, &tooLarge);
  if (tooLarge) return fail("file is larger than ", ceilings.bytes, " bytes:", file);
  if (!text) return fail("open file failed:", file);
  if (storage == Storage::Enciphered) {
    text = decipher(*text);
    if (!text) return fail("encrypt file is bad:", file);
  }
  auto document = parseXml(*text, ceilings.nodes);
  if (!document) return fail("Load Property Tree Failed,Parse XML Failed:", file);
  clearInnerNodeData(*document);
  tree.swap(*document);
  return true;
}

bool loadPropertyTree(const Path& file, Tree& tree, Storage storage, XmlRecordReader& reader) {
  std::ifstream source(file.string(), std::ios::binary);
  if (!source) return fail("open file failed:", file);
  std::optional<Filtering_IStream> deciphered;
  if (storage == Storage::Enciphered) {
    deciphered.emplace(source);
    if (!deciphered->IsValid()) return fail("encrypt file is bad:", file);
  }
  auto document = reader.Read(deciphered ? static_cast<std::istream&>(*deciphered) : source);
  if (source.bad()) return fail("read file failed:", file);
  if (!document) return fail("Load Property Tree Failed,Parse XML Failed:", file);
  tree.swap(*document);
  return true;
}

bool loadPropertyTreeAtomic(const Path& file, LockType lockType, Tree& tree, Storage storage,
                            Timeout timeout, const DocumentCeilings& ceilings) {
  SemaphoreFile lock(file, lockType);
  if (!lock.Lock(LockMode::Shared, timeout)) return fail("lock file failed:", file);
  return loadPropertyTree(file, tree, storage, ceilings);
}

bool savePropertyTree(const Path& file, const Tree& tree, Storage storage) {
  const std::string text = formatXml(tree);
  if (storage == Storage::Plain) return saveFile(file, text);
  if (storage == Storage::PlainNetworkSafe) {
    OFStream stream(file);
    stream << text;
    return stream.Close();
  }
  const auto container = encipher(text);
  return container ? saveFile(file, *container) : fail("filtering stream write failed");
}

bool saveXmlDocument(const Path& file, const DocumentWriter& write, Storage storage) {
  const auto writeText = [&](std::ostream& stream) {
    XmlWriter xml(stream);
    write(xml);
    return xml.Finish();
  };
  if (storage == Storage::Plain) return saveFile(file, writeText);
  if (storage == Storage::PlainNetworkSafe) {
    OFStream stream(file);
    return writeText(stream) && stream.Close();
  }
  return saveFile(file, [&](std::ostream& stream) {
    Filtering_OStream container(stream);
    return writeText(container) && container.flush();
  });
}

bool savePropertyTreeByPartFile(const Tree& tree, const Path& file, Storage storage) {
  PartFile part(file);
  if (!savePropertyTree(part.GetTempPath(), tree, storage)) return false;
  return part.Finish() || fail("part file finish failed:", part.GetTempPath());
}

bool savePropertyTreeAtomic(const Tree& tree, const Path& file, LockType lockType,
                            Timeout timeout) {
  SemaphoreFile lock(file, lockType);
  return lock.Lock(LockMode::Exclusive, timeout) &&
         savePropertyTreeByPartFile(tree, file, Storage::Enciphered);
}

}  // namespace quiltmere
