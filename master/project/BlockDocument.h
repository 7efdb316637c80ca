#pragma once

#include <optional>

#include "General/Common/RefPtr.h"
#include "foundation/platform/Path.h"
#include "foundation/text/TreeValues.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/ControlPoints.h"
#include "master/project/TiePoints.h"

namespace quiltmere::master {

class AeroTriangulation;

/// The long lists of a block document, read one photo or point at a time and held apart from the
/// block until the whole document has proved readable.
struct BlockRecords {
  RefPtr<PhotoGroups> photoGroups;
  RefPtr<ControlPoints> controlPoints;
  RefPtr<TiePoints> tiePoints;
};

/// A block document as it is streamed: its lists as records, and the rest as a tree.
struct StreamedBlockDocument {
  Tree rest;
  BlockRecords records;
};

/// Reads the enciphered block document of `block` as it is parsed; the block itself is not touched.
/// None, with an ERROR line, when the file cannot be read or the document is damaged anywhere.
std::optional<StreamedBlockDocument> streamBlockDocument(const Path& file,
                                                         AeroTriangulation& block);

/// As `readTree`, with the lists taken from `records` in place of the node's own.
void readTree(const Tree& node, AeroTriangulation& block, BlockRecords records);

}  // namespace quiltmere::master
