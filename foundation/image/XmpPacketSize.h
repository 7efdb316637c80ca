#pragma once

#include <cstddef>
#include <optional>

#include "foundation/platform/Path.h"

namespace quiltmere {

/// The most bytes of an XMP packet that are handed to the XMP parser, whose time grows with the
/// square of the packet. A JPEG segment holds at most 64 KiB, and no camera writes more elsewhere.
inline constexpr std::size_t kMostXmpPacketBytes = 128 * 1024;

/// The size of the largest XMP packet of a PNG or TIFF file, found from its chunk and directory
/// headers alone; 0 for a file without one, and for a file of another format, whose packet is
/// bounded by its format. None when the file cannot be read. A compressed packet counts as what it
/// inflates to, and one that would inflate beyond `kMostXmpPacketBytes` counts as larger.
std::optional<std::size_t> largestXmpPacketBytes(const Path& file);

}  // namespace quiltmere
