#include "foundation/storage/FileUtilities.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <locale>
#include <ostream>
#include <vector>

#include "foundation/Identity.h"
#include "foundation/platform/File.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/Log.h"

namespace quiltmere {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

/// Hands the file's content to `consume` piece by piece, until either reports an error.
template <class Consumer>
std::error_code forEachChunk(File& file, const Consumer& consume) {
  std::vector<char> chunk(kChunkBytes);
  while (true) {
    std::size_t count = 0;
    if (const auto error = file.Read(chunk.data(), chunk.size(), count)) return error;
    if (count == 0) return {};
    if (const std::error_code error = consume({chunk.data(), count})) return error;
  }
}

/// A stream's bytes into an open file, a buffer at a time; the first error stops it and is kept.
class FileBuffer final : public std::streambuf {
 public:
  explicit FileBuffer(File& file) : file_(file), buffer_(kChunkBytes) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }

  std::error_code GetError() const { return error_; }

 protected:
  int_type overflow(int_type character) override {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(0);
    *pptr() = traits_type::to_char_type(character);
    pbump(1);
    return character;
  }

  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    if (!error_ && pptr() > pbase()) {
      error_ = file_.Write({pbase(), static_cast<std::size_t>(pptr() - pbase())});
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return !error_;
  }

  File& file_;
  std::vector<char> buffer_;
  std::error_code error_;
};

std::error_code renameDurably(const Path& source, const Path& target) {
  if (const auto error = syncPath(source)) return error;
  if (const auto error = renamePath(source, target)) return error;
  // The new name is already what everybody sees, so reporting a failure now would be untrue.
  syncPath(absolutePath(target).parent_path());
  return {};
}

std::error_code copyContent(const Path& source, const Path& target) {
  File from;
  File to;
  std::error_code error = from.Open(source, File::Access::Read);
  if (!error) error = to.Open(target, File::Access::Replace);
  if (!error) error = forEachChunk(from, [&](std::string_view chunk) { return to.Write(chunk); });
  return error ? error : to.Close();
}

/// Puts a finished file under the name `target` unless another process has taken that name, even
/// in the moment before.
std::error_code placeNew(const Path& finished, const Path& target) {
  if (const auto error = syncPath(finished)) return error;
  const std::error_code error = linkPath(finished, target);
  if (error == std::errc::operation_not_permitted || error == std::errc::operation_not_supported ||
      error == std::errc::function_not_supported) {
    // The file system has no second names: only a test just before the rename is left.
    if (pathExists(target)) return std::make_error_code(std::errc::file_exists);
    return renameDurably(finished, target);
  }
  if (!error) syncPath(absolutePath(target).parent_path());
  return error;
}

std::error_code copyWhole(const Path& source, const Path& target, IfExists ifExists) {
  if (ifExists == IfExists::Fail && pathExists(target)) {
    return std::make_error_code(std::errc::file_exists);
  }
  const Path unfinished = target.parent_path() / (makeUuid() + ".tmp");
  std::error_code error = copyContent(source, unfinished);
  if (!error) {
    error = ifExists == IfExists::Fail ? placeNew(unfinished, target)
                                       : renameDurably(unfinished, target);
  }
  // After a rename the name is gone already; after a second name it must go.
  removeFile(unfinished);
  return error;
}

template <class Attempt>
std::error_code retryWhileBusy(Timeout timeout, const Attempt& attempt) {
  Retry retry(timeout);
  std::error_code error = attempt();
  while (isBusy(error) && retry.Wait()) error = attempt();
  return error;
}

bool makeFolderChain(const Path& folder) {
  if (isFolder(folder)) return true;
  if (folder.has_parent_path() && !makeFolderChain(folder.parent_path())) return false;
  // Another process may make it first, which serves just as well.
  return !makeFolder(folder) || isFolder(folder);
}

/// A link is copied as the link itself: following it would copy in whatever it points to, outside
/// the folder or back above it.
bool copyLinkInto(const Path& link, const Path& target, IfExists ifExists) {
  if (ifExists == IfExists::Replace && (isLink(target) || !isFolder(target))) removeFile(target);
  const std::error_code error = copyLink(link, target);
  return !error ||
         fail("Copy Failed: ", link, " to ", quotedPath(target), " errorcode:", error.value());
}

/// Copies `source`, which messages name `shown`.
bool copyFileShownAs(const Path& source, const Path& shown, const Path& target, IfExists ifExists,
                     Timeout timeout) {
  const auto error = retryWhileBusy(timeout, [&] { return copyWhole(source, target, ifExists); });
  if (!error) return true;
  if (!isBusy(error)) {
    return fail("Copy Failed: ", shown, " to ", quotedPath(target), " errorcode:", error.value());
  }
  if (timeout == Timeout::zero()) return false;
  return fail("Copy Failed: timeout , ", shown, " errorcode:", error.value());
}

/// Copies the folder that `folder` holds open, which messages name `source`. Each entry is opened
/// through it, never through a link, and copied as what it turns out to be once open: so whatever
/// others swap in meanwhile, a link is copied as a link and nothing that it leads to comes in.
bool copyOpenFolder(const File& folder, const Path& source, const Path& target, IfExists ifExists,
                    Timeout timeout) {
  const Path inside = folder.GetReopenPath();
  auto names = inside.empty() ? std::nullopt : listNames(inside);
  if (!names || !createDirectories(target)) return false;
  std::sort(names->begin(), names->end());
  return std::all_of(names->begin(), names->end(), [&](const std::string& name) {
    const Path copy = target / name;
    File entry;
    const std::error_code error = entry.OpenEntry(folder, name);
    if (error == std::errc::too_many_symbolic_link_levels) {
      return copyLinkInto(inside / name, copy, ifExists);
    }
    if (error) return fail("Copy Failed: ", source / name, " errorcode:", error.value());
    if (entry.IsFolder()) return copyOpenFolder(entry, source / name, copy, ifExists, timeout);
    return copyFileShownAs(entry.GetReopenPath(), source / name, copy, ifExists, timeout);
  });
}

}  // namespace

bool copyFileWithRetry(const Path& source, const Path& target, IfExists ifExists, Timeout timeout) {
  return copyFileShownAs(source, source, target, ifExists, timeout);
}

bool renameFileWithRetry(const Path& source, const Path& target, Timeout timeout) {
  const auto error = retryWhileBusy(timeout, [&] { return renameDurably(source, target); });
  if (!error) return true;
  if (!isBusy(error)) return fail("Rename Failed: ", source, " errorcode:", error.value());
  if (timeout == Timeout::zero()) return false;
  return fail("Rename Failed: timeout ,Error ", source, " errorcode:", error.value());
}

bool createDirectoriesQuietly(const Path& folder) { return makeFolderChain(folder); }

bool createDirectories(const Path& folder) {
  if (makeFolderChain(folder)) return true;
  printLine("Create Directory Failed");
  return false;
}

bool createParentDirectories(const Path& file) {
  return !file.has_parent_path() || createDirectories(file.parent_path());
}

bool copyDirectory(const Path& source, const Path& target, IfExists ifExists, Timeout timeout) {
  File folder;
  return !folder.Open(source, File::Access::Read) &&
         copyOpenFolder(folder, source, target, ifExists, timeout);
}

namespace {

/// Whether the copy has the size and the write time of its source, as a copy made here has.
bool isCopyOf(const Path& copy, const Path& source) {
  const auto size = fileSize(copy);
  const auto time = lastWriteTime(copy);
  return size && time && size == fileSize(source) && time == lastWriteTime(source);
}

/// A copy that appears whole under its name, with the source's write time, not yet on the disk.
std::error_code copyForMirror(const Path& source, const Path& target) {
  const Path unfinished = target.parent_path() / (makeUuid() + ".tmp");
  std::error_code error = copyContent(source, unfinished);
  const auto time = lastWriteTime(source);
  if (!error && time) error = setLastWriteTime(unfinished, *time);
  if (!error) error = renamePath(unfinished, target);
  removeFile(unfinished);
  return error;
}

bool mirrorInto(const Path& source, const Path& target, Timeout timeout) {
  const auto entries = listFolder(source);
  if (!entries || !createDirectories(target)) return false;
  for (const Path& entry : *entries) {
    const Path copy = target / entry.filename();
    if (isLink(entry)) {
      if (!copyLinkInto(entry, copy, IfExists::Replace)) return false;
    } else if (isFolder(entry)) {
      if (!mirrorInto(entry, copy, timeout)) return false;
    } else if (!isCopyOf(copy, entry)) {
      const auto error = retryWhileBusy(timeout, [&] { return copyForMirror(entry, copy); });
      if (error) {
        return fail("Copy Failed: ", entry, " to ", quotedPath(copy), " errorcode:", error.value());
      }
    }
  }
  return true;
}

}  // namespace

bool mirrorDirectory(const Path& source, const Path& target, Timeout timeout) {
  if (!mirrorInto(source, target, timeout)) return false;
  const auto error = syncFileSystemOf(target);
  return !error || fail("Sync Failed: ", target, " errorcode:", error.value());
}

bool saveFile(const Path& path, std::string_view content) {
  File file;
  if (const auto error = file.Open(path, File::Access::Replace)) {
    return fail("create  file failed:", path, ",error:", error.value());
  }
  std::error_code error = file.Write(content);
  if (!error) error = file.Sync();
  if (!error) error = file.Close();
  return !error || fail("Save File Failed", path, ",error:", error.value());
}

bool saveFile(const Path& path, const std::function<bool(std::ostream&)>& write) {
  File file;
  if (const auto error = file.Open(path, File::Access::Replace)) {
    return fail("create  file failed:", path, ",error:", error.value());
  }
  FileBuffer buffer(file);
  std::ostream stream(&buffer);
  stream.imbue(std::locale::classic());
  const bool written = write(stream) && stream.flush();
  std::error_code error = buffer.GetError();
  if (!written && !error) return fail("Save File Failed", path);
  if (!error) error = file.Sync();
  if (!error) error = file.Close();
  return !error || fail("Save File Failed", path, ",error:", error.value());
}

std::optional<std::string> readFile(const Path& path) {
  return readFileAtMost(path, std::numeric_limits<std::size_t>::max());
}

std::optional<std::string> readFileAtMost(const Path& path, std::size_t maxBytes, bool* tooLarge,
                                          std::error_code* error) {
  if (tooLarge) *tooLarge = false;
  const auto size = fileSize(path);
  if (!size && error) *error = probePath(path);
  if (size && *size > maxBytes) {
    if (tooLarge) *tooLarge = true;
    return std::nullopt;
  }
  // The file may grow while it is read.
  auto content = size ? readFileHead(path, maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes, error)
                      : std::nullopt;
  if (content && content->size() > maxBytes) {
    if (tooLarge) *tooLarge = true;
    return std::nullopt;
  }
  return content;
}

std::optional<std::string> readFileHead(const Path& path, std::size_t maxBytes,
                                        std::error_code* error) {
  std::error_code ignored;
  std::error_code& failure = error ? *error : ignored;
  const auto size = fileSize(path);
  if (!size) {
    failure = probePath(path);
    return std::nullopt;
  }
  File file;
  if ((failure = file.Open(path, File::Access::Read))) return std::nullopt;
  std::string content;
  content.reserve(std::min<std::uint64_t>(*size, maxBytes));
  const auto chunkError = forEachChunk(file, [&](std::string_view chunk) {
    const std::size_t room = maxBytes - content.size();
    content.append(chunk.substr(0, room));
    // Any error ends the walk; the content is whole by then.
    return chunk.size() >= room ? std::make_error_code(std::errc::file_too_large)
                                : std::error_code();
  });
  if (chunkError && chunkError != std::errc::file_too_large) {
    failure = chunkError;
    return std::nullopt;
  }
  return content;
}

}  // namespace quiltmere
