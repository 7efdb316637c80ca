/*
 * Turns Linux and Boost calls on paths into an error code, an optional or a bool. Questions about
 * existence, kind, size and time go through stat and so follow links, while isLink and copyLink
 * look at the link itself. Several of the changing functions ask injectedFileFault first and
 * return its error before touching the disk. Removing a tree takes the longest way: removeAll
 * opens the parent folder, then removeEntry and removeContents call each other downwards, using
 * descriptors and bare names instead of full paths.
 */
#include "foundation/platform/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <boost/filesystem/operations.hpp>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "foundation/platform/FileFaults.h"
#include "foundation/platform/Posix.h"
#include "foundation/text/Text.h"

namespace quiltmere {
namespace {

namespace fs = boost::filesystem;

std::optional<struct stat> statusOf(const Path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

// Makes removal repeatable: a name that is already gone counts as removed, while other errors,
// ENOTDIR among them, are passed on.
std::error_code unlessMissing(std::error_code error) {
  return error == std::errc::no_such_file_or_directory ? std::error_code() : error;
}

// Every folder below the one removed is opened through its parent's descriptor and never through a
// link, so whatever others swap in meanwhile, nothing outside the tree is reached.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// O_NOFOLLOW makes the open fail when the name is a link. removeAll opens the parent folder
// without it, so the way to the tree may lead through links.
constexpr int kOwnFolderFlags = kFolderFlags | O_NOFOLLOW;
// A folder that others keep filling is given up after this many listings.
constexpr int kMostListings = 8;

/// The names of a listing's entries in no order, or none when it cannot be read to its end.
std::optional<std::vector<std::string>> namesOf(DIR* listing) {
  std::vector<std::string> names;
  while (true) {
    // readdir returns null at the end and on failure alike; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    const dirent* entry = readdir(listing);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) return std::nullopt;
  return names;
}

// Closes its descriptor at the end of the scope. Copying is ruled out because two owners would
// close the same number twice. A negative number stands for a failed open and is left alone.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (IsOpen()) close(descriptor_);
  }
  bool IsOpen() const { return descriptor_ >= 0; }
  int Get() const { return descriptor_; }

 private:
  int descriptor_;
};

std::optional<std::vector<std::string>> namesIn(int folder) {
  // Opening "." gives the listing a descriptor and a read position of its own: closedir closes
  // that one, and folder stays open for the removals that follow.
  const int listingDescriptor = openat(folder, ".", kFolderFlags);
  if (listingDescriptor < 0) return std::nullopt;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(fdopendir(listingDescriptor), closedir);
  if (!listing) {
    close(listingDescriptor);
    return std::nullopt;
  }
  return namesOf(listing.get());
}

std::error_code removeEntry(int parent, const std::string& name);

// Lists and removes until a listing comes back empty, because others may add entries in between. A
// folder left in peace takes two listings, one with its names and one without any, or a single one
// if it was empty.
std::error_code removeContents(int folder) {
  for (int listings = 0; listings < kMostListings; ++listings) {
    const auto names = namesIn(folder);
    if (!names) return errorOf(-1);
    if (names->empty()) return {};
    for (const std::string& name : *names) {
      if (const auto error = unlessMissing(removeEntry(folder, name))) return error;
    }
  }
  return std::make_error_code(std::errc::directory_not_empty);
}

/// Removes the entry `name` of the folder open as `parent`: a file or link by its name, a folder
/// with everything in it.
std::error_code removeEntry(int parent, const std::string& name) {
  // Tried as a file first, so that a link is removed itself and what it points to stays.
  if (unlinkat(parent, name.c_str(), 0) == 0) return {};
  // Linux answers EISDIR for a folder; POSIX allows EPERM.
  if (errno != EISDIR && errno != EPERM) return errorOf(-1);
  const Descriptor folder(openat(parent, name.c_str(), kOwnFolderFlags));
  if (!folder.IsOpen()) {
    // Swapped for a file or a link since: that is removed by its name alone.
    if (errno == ELOOP || errno == ENOTDIR) return errorOf(unlinkat(parent, name.c_str(), 0));
    return errorOf(-1);
  }
  if (const auto error = removeContents(folder.Get())) return error;
  if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0) return {};
  // The emptied folder was swapped for something else before it could be removed; that goes by its
  // name too.
  if (errno == ENOTDIR) return errorOf(unlinkat(parent, name.c_str(), 0));
  return errorOf(-1);
}

}  // namespace

bool pathExists(const Path& path) { return statusOf(path).has_value(); }

std::error_code probePath(const Path& path) {
  struct stat status {};
  return errorOf(stat(path.c_str(), &status));
}

// A missing name or a file in the place of a folder proves absence. Other errors, such as EACCES,
// leave the question open and give false.
bool isAbsent(const Path& path) {
  const std::error_code error = probePath(path);
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

bool isFile(const Path& path) { return fileSize(path).has_value(); }

bool isFolder(const Path& path) {
  const auto status = statusOf(path);
  return status && S_ISDIR(status->st_mode);
}

bool isLink(const Path& path) {
  boost::system::error_code ignored;
  return fs::is_symlink(path, ignored);
}

bool reachesWithoutLink(const Path& root, const Path& path) {
  // Walks upwards and stops at root before testing it: for root /a and path /a/b/c it tests /a/b/c
  // and /a/b.
  for (Path below = path; below != root && below.has_parent_path(); below = below.parent_path()) {
    if (isLink(below)) return false;
  }
  return true;
}

bool isSameFile(const Path& a, const Path& b) {
  boost::system::error_code ignored;
  return fs::equivalent(a, b, ignored);
}

bool isNetworkPath(const Path& path) {
  if (path.empty()) return false;
  if (startsWith(toForwardSlashes(path).string(), "//")) return true;
  // A path that does not exist yet is judged by its nearest ancestor for which statfs succeeds.
  // Made absolute, the walk can climb to the root, whose parent path is empty and ends it.
  for (Path ancestor = absolutePath(path); !ancestor.empty(); ancestor = ancestor.parent_path()) {
    struct statfs mount {};
    if (statfs(ancestor.c_str(), &mount) != 0) continue;
    // f_type can be a signed type; as 32 unsigned bits, a magic number with its top bit set still
    // equals its constant.
    const auto type = static_cast<std::uint32_t>(mount.f_type);
    return type == NFS_SUPER_MAGIC || type == SMB_SUPER_MAGIC || type == SMB2_SUPER_MAGIC ||
           type == CIFS_SUPER_MAGIC;
  }
  return false;
}

std::optional<std::uint64_t> fileSize(const Path& path) {
  const auto status = statusOf(path);
  if (!status || !S_ISREG(status->st_mode)) return std::nullopt;
  return status->st_size;
}

std::optional<FileTime> lastWriteTime(const Path& path) {
  const auto status = statusOf(path);
  if (!status) return std::nullopt;
  return writeTimeOf(*status);
}

std::error_code setLastWriteTime(const Path& path, FileTime time) {
  if (const auto fault = injectedFileFault()) return fault;
  // Rounding down keeps the nanoseconds from being negative, which utimensat refuses, even before
  // 1970: -0.25 s becomes -1 s and 750000000 ns.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  const timespec accessAndWrite[] = {
      {0, UTIME_OMIT},
      {seconds.time_since_epoch().count(), std::chrono::nanoseconds(time - seconds).count()}};
  return errorOf(utimensat(AT_FDCWD, path.c_str(), accessAndWrite, 0));
}

std::error_code syncFileSystemOf(const Path& path) {
  if (const auto fault = injectedFileFault()) return fault;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return errorOf(-1);
  // The error is taken here, before close can change errno.
  const std::error_code error = errorOf(syncfs(descriptor));
  close(descriptor);
  return error;
}

std::optional<std::vector<Path>> listFolder(const Path& folder) {
  auto names = listNames(folder);
  if (!names) return std::nullopt;
  std::sort(names->begin(), names->end());
  std::vector<Path> entries;
  entries.reserve(names->size());
  for (const std::string& name : *names) entries.push_back(folder / name);
  return entries;
}

std::optional<std::vector<std::string>> listNames(const Path& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
  if (!listing) return std::nullopt;
  return namesOf(listing.get());
}

Path absolutePath(const Path& path) {
  boost::system::error_code ignored;
  return path.has_root_path() ? path : fs::current_path(ignored) / path;
}

std::error_code makeFolder(const Path& path) {
  if (const auto fault = injectedFileFault()) return fault;
  constexpr mode_t kLeaveRightsToUmask = 0777;
  return errorOf(mkdir(path.c_str(), kLeaveRightsToUmask));
}

std::error_code renamePath(const Path& from, const Path& to) {
  if (const auto fault = injectedFileFault()) return fault;
  return errorOf(std::rename(from.c_str(), to.c_str()));
}

std::error_code linkPath(const Path& from, const Path& to) {
  return errorOf(link(from.c_str(), to.c_str()));
}

std::error_code copyLink(const Path& from, const Path& to) {
  struct stat status {};
  if (const auto error = errorOf(lstat(from.c_str(), &status))) return error;
  // The size that the link states may change before it is read: one byte more tells.
  std::string destination(static_cast<std::size_t>(status.st_size) + 1, '\0');
  // readlink cuts silently at the buffer's end, so a full buffer may hold only part of the text.
  // For a link to "abc" the size is 3 and the buffer 4: a length of 3 is whole, a length of 4
  // gives EAGAIN.
  const ssize_t length = readlink(from.c_str(), destination.data(), destination.size());
  if (length < 0) return errorOf(length);
  if (static_cast<std::size_t>(length) == destination.size()) {
    return std::make_error_code(std::errc::resource_unavailable_try_again);
  }
  destination.resize(length);
  return errorOf(symlink(destination.c_str(), to.c_str()));
}

std::error_code syncPath(const Path& path) {
  File file;
  if (const auto error = file.Open(path, File::Access::Read)) return error;
  return file.Sync();
}

std::error_code removeFile(const Path& path) {
  if (const auto fault = injectedFileFault()) return fault;
  return unlessMissing(errorOf(unlink(path.c_str())));
}

std::error_code removeEmptyFolder(const Path& path) {
  if (const auto fault = injectedFileFault()) return fault;
  return unlessMissing(errorOf(rmdir(path.c_str())));
}

std::error_code removeAll(const Path& path) {
  // The whole tree counts as one operation, however many entries it has.
  if (const auto fault = injectedFileFault()) return fault;
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const Path target = text;
  const Path name = target.filename();
  // Refuses names that are no entry of a parent folder, the root among them. Trailing slashes are
  // gone by now, so a/b/ means b in a.
  if (name.empty() || name == "." || name == ".." || name == "/") {
    return std::make_error_code(std::errc::invalid_argument);
  }
  const Path parentPath = target.has_parent_path() ? target.parent_path() : Path(".");
  const Descriptor parent(open(parentPath.c_str(), kFolderFlags));
  // Where the parent is missing, so is the target, and that counts as success.
  if (!parent.IsOpen()) return unlessMissing(errorOf(-1));
  return unlessMissing(removeEntry(parent.Get(), name.string()));
}

}  // namespace quiltmere
