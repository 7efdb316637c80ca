#pragma once

#include <cstdint>
#include <system_error>

// A way for tests to learn what a failing disk leaves behind. Nothing in the library arms it.

namespace quiltmere {

/// Makes the `n`th file operation from now on fail with EIO, and only that one; zero disarms. The
/// operations are those that open, write, truncate, sync, close, rename or remove a file, and those
/// that make or remove a folder or set a file's time. Threads share the count.
void failNthFileOperation(std::uint64_t n);

/// As `failNthFileOperation`, but the `n`th and every later one fail, with ENOSPC, as on a disk
/// that has filled up.
void failFileOperationsFrom(std::uint64_t n);

/// How many file operations have begun since the last arming.
std::uint64_t countFileOperations();

/// For the file functions themselves: the error to report in place of doing the operation, which is
/// empty unless a test has armed the count. Unarmed, it costs one relaxed load.
std::error_code injectedFileFault();

}  // namespace quiltmere
