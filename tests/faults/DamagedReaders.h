#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/platform/Path.h"
#include "tests/faults/FaultSupport.h"

// Every reader of bytes that come from outside the process, as a table that a test and a fuzzer
// share. A reader may refuse what it is given; it must not crash, hang, leak or claim a huge amount
// of memory.

namespace quiltmere::test {

/// How a file is stored on disk.
enum class Wrapping {
  Bare,
  Enciphered,
  /// As the queue stores a job: the text compressed, then enciphered after a clear magic.
  ZippedJob,
  /// As the compressed form of the tracks: a clear marker, then the enciphered compressed text.
  CompressedTracks,
};

/// In the compressed wrappings, the content is cut at this byte into gzip members of their own,
/// without it, so that damage and fuzzers reach files of several members.
inline constexpr char kMemberSeparator = '\x1e';

struct DamagedReader {
  std::string name;
  /// Writes sound files into an empty folder and gives the one that is to be damaged.
  std::function<Path(const Path& folder)> setUp;
  /// Reads that file as the library does; true when it was accepted.
  std::function<bool(const Path& file)> read;
  Wrapping wrapping = Wrapping::Bare;
  /// Renews a format's own checksums in changed bytes, so that damage reaches the parser.
  std::function<void(std::string& bytes)> reseal = {};
  /// How many bytes of an enciphered file come before the container, in the clear.
  std::size_t clearBytes = 0;
  /// Contents that once harmed the reader, as a fuzzer found them.
  std::vector<std::string> foundCases = {};
};

/// For test names.
inline void PrintTo(const DamagedReader& reader, std::ostream* out) { *out << reader.name; }

const std::vector<DamagedReader>& damagedReaders();
/// Null when there is none of that name.
const DamagedReader* findDamagedReader(std::string_view name);

/// One reader's folder, put back as it was set up before each read.
class ReaderBench {
 public:
  ReaderBench(const DamagedReader& reader, const Path& folder);

  /// The sound content of the damaged file: within the container for an enciphered one.
  const std::string& SoundContent() const { return content_; }
  /// The sound file as it lies on disk.
  const std::string& SoundFile() const { return files_.BytesOf(file_); }

  /// Reads this content, enciphered where the file is.
  bool ReadContent(std::string_view content);
  /// Reads these bytes as the file.
  bool ReadFile(std::string_view bytes);

 private:
  const DamagedReader& reader_;
  Path file_;
  FolderSnapshot files_;
  std::string content_;
};

/// Damaged copies of `sound`: cut at many lengths, then changed at random in ways that tend to
/// upset parsers. The same seed gives the same copies.
std::vector<std::string> damagedCopies(const std::string& sound, std::uint32_t seed,
                                       std::size_t changedCount);

}  // namespace quiltmere::test
