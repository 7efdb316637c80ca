#pragma once

#include <map>
#include <string>

#include "foundation/text/TreeValues.h"

namespace quiltmere::test {

using Tags = std::map<std::string, std::string>;

/// Writes a grey JPEG file with these EXIF tags, named without their "Exif.", and XMP tags, named
/// with their "Xmp.". Makes the folder too.
void writePhotoFile(const Path& file, const Tags& tags = {}, int width = 16, int height = 8);

/// The elements of an XML text, which needs no single root.
Tree treeOf(const std::string& xml);
/// The names of a node's children, joined by blanks.
std::string keysOf(const Tree& node);

}  // namespace quiltmere::test
