#pragma once

#include <string>

#include "foundation/platform/Path.h"

namespace quiltmere {

/// The lines of an engine's enciphered log that are meant for the user: INFO, WARNING and ERROR
/// lines and the out-of-memory notice. Empty when the file cannot be read.
std::wstring parseLogFile(const Path& file);

}  // namespace quiltmere
