#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/platform/Path.h"
#include "foundation/storage/Retry.h"

// File work on folders that other processes share. Unless a comment says otherwise, a function that
// fails has logged why, and one that succeeds has put its result on the disk.

namespace quiltmere {

enum class IfExists { Replace, Fail };

/// Copies a file, retrying while it is busy. The target appears whole or not at all; with
/// `IfExists::Fail`, a target that exists, or comes to exist meanwhile, is left as it is. A busy
/// file and a zero time-out fail without a log line.
bool copyFileWithRetry(const Path& source, const Path& target, IfExists ifExists, Timeout timeout);

/// Puts `source` in the place of `target` in one step, retrying as `copyFileWithRetry` does. After
/// a failure both are as they were.
bool renameFileWithRetry(const Path& source, const Path& target, Timeout timeout);

/// Makes the folder and its missing parents; true when it is a folder afterwards.
bool createDirectories(const Path& folder);
/// The same without a word, for a caller whose own line says what failed.
bool createDirectoriesQuietly(const Path& folder);

/// Makes the folder that `file` is to lie in. A bare file name needs none.
bool createParentDirectories(const Path& file);

/// Copies a folder's whole content into `target`, stopping at the first failure. Symbolic links
/// below `source` are copied as links, never followed, also those that others swap in while the
/// copy runs.
bool copyDirectory(const Path& source, const Path& target, IfExists ifExists, Timeout timeout);

/// Makes `target` hold a copy of every file of `source`, as `copyDirectory` with
/// `IfExists::Replace` does, for content that can be made again: a file whose copy has its size and
/// write time is left, and the copies reach the disk together at the end, which is far faster for
/// many files.
bool mirrorDirectory(const Path& source, const Path& target, Timeout timeout);

/// Writes a file in place, so a failure can leave it cut short. To replace a file that matters, see
/// PartFile.h.
bool saveFile(const Path& path, std::string_view content);

/// As above, with the content written by `write` into a stream on the file as it is made; false
/// from `write`, or a byte that does not reach the disk, fails the whole.
bool saveFile(const Path& path, const std::function<bool(std::ostream&)>& write);

/// The file's content, or none, without a log line, when it cannot be read to its end.
std::optional<std::string> readFile(const Path& path);

/// As `readFile`, for files that others may put in place: none as well when the file holds more
/// than `maxBytes`, which is told by `tooLarge` and costs no reading. `error` tells why a file
/// could not be read.
std::optional<std::string> readFileAtMost(const Path& path, std::size_t maxBytes,
                                          bool* tooLarge = nullptr,
                                          std::error_code* error = nullptr);

/// The first `maxBytes` of the file, or all of a shorter one; none when it cannot be read, and
/// then `error` tells why.
std::optional<std::string> readFileHead(const Path& path, std::size_t maxBytes,
                                        std::error_code* error = nullptr);

}  // namespace quiltmere
