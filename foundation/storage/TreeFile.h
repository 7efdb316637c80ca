#pragma once

#include <cstddef>
#include <functional>
#include <limits>

#include "foundation/storage/SemaphoreFile.h"
#include "foundation/text/TreeText.h"
#include "foundation/text/TreeValues.h"
#include "foundation/text/XmlRecordReader.h"
#include "foundation/text/XmlStream.h"

// Property trees as XML files. A function that fails has logged why.

namespace quiltmere {

inline constexpr std::size_t kAnySize = std::numeric_limits<std::size_t>::max();

enum class Storage {
  Plain,
  /// Plain, and written through `OFStream`.
  PlainNetworkSafe,
  /// Inside the enciphered container.
  Enciphered,
};

/// How large a document may be: its file in bytes, and its tree in nodes (see TreeText.h). By
/// default a file is read only as far as its text could pass the ceiling on nodes.
struct DocumentCeilings {
  std::size_t bytes = documentTextLimit();
  std::size_t nodes = documentNodeLimit();
};

/// The ceilings of a document that only its owner writes, such as a project's own.
inline DocumentCeilings ownDocument() { return {kAnySize, kAnySize}; }

/// Replaces `tree` by the document, in which only leaves keep their text. A failure leaves `tree`
/// as it was. A file beyond the ceilings is refused, one beyond `bytes` unread.
bool loadPropertyTree(const Path& file, Tree& tree, Storage storage,
                      const DocumentCeilings& ceilings = {});

/// As `loadPropertyTree`, parsed as it is read: each record that `reader` is told of goes to its
/// handler, and only the rest of the document to `tree`. The reader's own limit bounds the nodes.
/// A failure may come after some records were handed over.
bool loadPropertyTree(const Path& file, Tree& tree, Storage storage, XmlRecordReader& reader);

/// As `loadPropertyTree`, under the file's shared lock.
bool loadPropertyTreeAtomic(const Path& file, LockType lockType, Tree& tree, Storage storage,
                            Timeout timeout, const DocumentCeilings& ceilings = {});

/// Writes the file in place, so a failure can leave it cut short.
bool savePropertyTree(const Path& file, const Tree& tree, Storage storage);

/// Gives the elements of a document to a sink, in order.
using DocumentWriter = std::function<void(XmlSink&)>;

/// Writes the file in place as `savePropertyTree` does, with the text made as `write` gives the
/// elements, so that the document never stands whole in memory.
bool saveXmlDocument(const Path& file, const DocumentWriter& write, Storage storage);

/// Replaces the file whole; a failure leaves the previous document untouched.
bool savePropertyTreeByPartFile(const Tree& tree, const Path& file, Storage storage);

/// Replaces the file whole, enciphered, under its exclusive lock.
bool savePropertyTreeAtomic(const Tree& tree, const Path& file, LockType lockType, Timeout timeout);

}  // namespace quiltmere
