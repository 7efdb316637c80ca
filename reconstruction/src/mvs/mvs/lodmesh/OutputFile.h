#pragma once

#include <functional>
#include <string_view>

#include "foundation/platform/Path.h"
#include "foundation/storage/BinaryWriter.h"

namespace quiltmere::mvs {

/// Writes a file that only this writer touches, in place. A failure is logged: as `openFailure`
/// when the file cannot be opened, and with `writeFailure`, if there is one, when bytes are lost.
bool writeOutputFile(const Path& file, std::string_view content, std::string_view openFailure,
                     std::string_view writeFailure = {});
/// The same for content that `write` passes on as it makes it.
bool writeOutputFile(const Path& file, const std::function<void(BinaryWriter&)>& write,
                     std::string_view openFailure, std::string_view writeFailure = {});

}  // namespace quiltmere::mvs
