#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/platform/File.h"

// Single operations on the file system. None throws, logs or retries: see FileUtilities.h for those
// that do. A returned error is empty on success.

namespace quiltmere {

bool pathExists(const Path& path);
/// Why the path leads nowhere; empty when it exists.
std::error_code probePath(const Path& path);
/// Whether the path surely leads nowhere, rather than being out of reach for the moment.
bool isAbsent(const Path& path);
bool isFile(const Path& path);
bool isFolder(const Path& path);
/// Whether the path itself is a symbolic link, wherever that leads.
bool isLink(const Path& path);
/// Whether `path` is `root`, or lies below it without passing through a link on the way down;
/// `root` itself may be one.
bool reachesWithoutLink(const Path& root, const Path& path);
/// Whether both paths lead to one existing file or folder.
bool isSameFile(const Path& a, const Path& b);
/// Whether the path begins with two separators, or lies (or would lie) on an NFS or CIFS mount.
bool isNetworkPath(const Path& path);

/// The size of a regular file.
std::optional<std::uint64_t> fileSize(const Path& path);
/// The time of the last write, by the clock of the computer that holds the file.
std::optional<FileTime> lastWriteTime(const Path& path);
std::error_code setLastWriteTime(const Path& path, FileTime time);
/// Waits until everything written to the file system that holds the path is on its disk: one wait
/// for many files.
std::error_code syncFileSystemOf(const Path& path);

/// The paths of a folder's entries in name order, or none when it cannot be listed.
std::optional<std::vector<Path>> listFolder(const Path& folder);
/// The bare names in no order, which is several times faster for a large folder.
std::optional<std::vector<std::string>> listNames(const Path& folder);

/// The path from the root, for one that may start at the working folder.
Path absolutePath(const Path& path);

/// Makes one folder; fails when the name is taken. Of several callers exactly one succeeds.
std::error_code makeFolder(const Path& path);
/// Replaces `to` in one step: at no moment is it absent or partly written.
std::error_code renamePath(const Path& from, const Path& to);
/// Gives the file `from` the second name `to`, which must not exist yet. Of several callers exactly
/// one succeeds. Some file systems have no second names.
std::error_code linkPath(const Path& from, const Path& to);
/// Makes `to`, which must not exist yet, a symbolic link to where the link `from` points, without
/// following either.
std::error_code copyLink(const Path& from, const Path& to);
/// Waits until a file's content, or a folder's list of names, is on the disk.
std::error_code syncPath(const Path& path);

/// Removing what is not there succeeds.
std::error_code removeFile(const Path& path);
std::error_code removeEmptyFolder(const Path& path);
/// Removes a file or a whole folder tree, without following links.
std::error_code removeAll(const Path& path);

}  // namespace quiltmere
