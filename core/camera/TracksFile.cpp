/*
 * Wraps the PLY document of a set of tracks in one of three file forms, and unwraps it again. All
 * forms share one document writer and one document reader; the compressed form puts a gzip string
 * in a filtering stream behind a marker. Reading looks for that marker first and goes by the
 * requested form only without it.
 */
#include "core/camera/TracksFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "foundation/platform/FileSystem.h"
#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/Gzip.h"
#include "foundation/storage/MemoryInput.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"

namespace quiltmere::core {
namespace {

/// Stands before the container, in the clear.
constexpr std::string_view kCompressedMarker = "compress";

bool writeCompressed(std::ostream& file, const ContentWriter& writeDocument) {
  std::ostringstream document;
  if (!writeDocument(document)) return false;
  const std::string gzip = gzipCompress(document.str(), Compression::Fast);

  file << kCompressedMarker;
  Filtering_OStream container(file);
  BinaryWriter writer(container);
  writer.WriteString(gzip);
  // An empty string means that the compression failed. The writer is flushed before the container
  // beneath it, so that what it still holds gets there in time.
  return !gzip.empty() && writer.Flush() && container.flush();
}

/// Leaves the stream after the marker, or else at its start.
bool skipCompressedMarker(std::istream& file) {
  // A file shorter than the marker leaves zeros here, which do not match, and sets the fail bit.
  // That bit has to be cleared before the stream can seek back.
  std::string start(kCompressedMarker.size(), '\0');
  file.read(start.data(), static_cast<std::streamsize>(start.size()));
  if (toLowerAscii(start) == kCompressedMarker) return true;
  file.clear();
  file.seekg(0);
  return false;
}

/// Empty on failure. The PLY of real tracks compresses a few times over; a file that claims far
/// more would cost memory out of all proportion to its size, so it is refused.
std::string readCompressed(std::istream& file, std::uint64_t size, const Path& path) {
  constexpr std::size_t kMostCompression = 64;
  constexpr std::size_t kLeastCeiling = std::size_t{16} << 20;
  Filtering_IStream container(file);
  BinaryReader reader(container, size);
  const std::string gzip = reader.ReadString();
  if (!reader.Ok()) return {};
  // The ceiling is 16 MiB for a gzip string of up to 256 KiB, and 64 times the size beyond: 1 MiB
  // may inflate to 64 MiB.
  const std::size_t ceiling = std::max(kLeastCeiling, gzip.size() * kMostCompression);
  const auto document = gzipInflateAtMost(gzip, ceiling);
  if (!document) logError("tracks file inflates beyond ", ceiling, " bytes:", path);
  return document.value_or(std::string());
}

}  // namespace

bool writeTracks(const std::vector<TrackPoint>& tracks, const Path& file, TracksFileForm form,
                 const TracksPlyOptions& options) {
  const ContentWriter writeDocument = [&](std::ostream& out) {
    return writeTracksPly(tracks, out, options);
  };
  if (form == TracksFileForm::Plain) return replaceFile(file, writeDocument);
  if (form == TracksFileForm::Enciphered) return replaceEncipheredFile(file, writeDocument);
  return replaceFile(file, [&](std::ostream& out) { return writeCompressed(out, writeDocument); });
}

bool readTracks(std::vector<TrackPoint>& tracks, const Path& file, TracksFileForm form,
                const std::optional<Pose>& pose, TracksPlyOptions* layout) {
  std::ifstream stream(file.string(), std::ios::binary);
  if (!stream) return false;
  const auto readDocument = [&](std::istream& in) {
    return readTracksPly(tracks, in, pose, layout) || fail("load tracks failed:", file);
  };

  if (skipCompressedMarker(stream)) {
    // An unknown file size counts as 0. Any failure comes back as an empty document, which is
    // tested before the parsing.
    const std::string document = readCompressed(stream, fileSize(file).value_or(0), file);
    MemoryInput in(document);
    return !document.empty() && readDocument(in);
  }
  // Without the marker, a file asked for as compressed is read like an enciphered one.
  if (form == TracksFileForm::Plain) return readDocument(stream);
  Filtering_IStream container(stream);
  return container.IsValid() && readDocument(container);
}

}  // namespace quiltmere::core
