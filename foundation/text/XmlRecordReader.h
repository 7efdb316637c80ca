#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/text/TreeText.h"

// An XML document read from a stream as it is parsed, so that a document of a million photos never
// stands in memory whole. Elements chosen as records (a photo, a tie point) are handed over one at
// a time as each one closes, and the rest of the document comes back as a tree. Every node holds
// what `parseXml` followed by `clearInnerNodeData` gives for it: entities expanded, CDATA joined to
// the text, comments as "<xmlcomment>", attributes under "<xmlattr>", blanks kept as they stand,
// and text only in leaves.

namespace quiltmere {

class XmlRecordReader {
 public:
  /// Receives a record: the element's node, as it would sit in its parent. It may be moved from.
  using Handler = std::function<void(Tree& record)>;

  /// `nodeLimit` bounds the nodes held at once: those of the tree returned and of the records that
  /// are still open; records handed over no longer count.
  explicit XmlRecordReader(std::size_t nodeLimit = documentNodeLimit());

  /// Hands each element at `elementPath` (names from the outermost element in) to `handler`, and
  /// leaves it out of its parent. A record may lie within another one: the inner one is handed
  /// over first, and left out of the outer one. As a reader that takes the first child of a name
  /// would, only the first element of each name on the way that is not a record itself is
  /// searched for records: a later namesake of such an element stays in the tree whole.
  void OnRecord(std::vector<std::string> elementPath, Handler handler);

  /// Receives the name of a later namesake that is dropped.
  using NamesakeNotice = std::function<void(const std::string& name)>;
  /// Drops each later namesake of an element on the way to records, with all that it holds,
  /// rather than keeping it whole in the tree, and tells `notice` of it.
  void DropLaterNamesakes(NamesakeNotice notice);

  /// Reads the document to its end. None, with an ERROR line naming the place, when the document
  /// is cut short or malformed (a closing tag that does not match is malformed too), when it nests
  /// more than `parseXml` allows or holds more than the node limit at once, or when the stream
  /// fails. Records already handed over stay with their handlers: a caller that must not keep half
  /// a document gathers them apart from its model until this succeeds.
  std::optional<Tree> Read(std::istream& input);

 private:
  struct Rule {
    std::vector<std::string> elementPath;
    Handler handler;
  };

  std::size_t nodeLimit_;
  std::vector<Rule> rules_;
  NamesakeNotice namesakeNotice_;
};

}  // namespace quiltmere
