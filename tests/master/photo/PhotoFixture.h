#pragma once

#include <map>
#include <string>

#include "foundation/text/TreeValues.h"

namespace quiltmere::test {

using Tags = std::map<std::string, std::string>;

/// Writes a JPEG file of 16 by 8 pixels with these EXIF tags. Makes the folder too.
void writePhotoFile(const Path& file, const Tags& tags = {});

/// The elements of an XML text, which needs no single root.
Tree treeOf(const std::string& xml);
/// The names of a node's children, joined by blanks.
std::string keysOf(const Tree& node);

}  // namespace quiltmere::test
