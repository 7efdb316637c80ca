/*
 * Runs one reader on altered versions of a file that the reader's own set-up made. The constructor
 * peels the wrapping off the sound file to get its plain content; ReadContent puts the same
 * wrapping around other content and passes the result to ReadFile, which also takes raw bytes
 * directly. The folder is restored before each read, so no try sees what an earlier one left.
 */
#include <stdexcept>

#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/Gzip.h"
#include "job/Job.h"
#include "tests/faults/DamagedReaders.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::test {
namespace {

constexpr std::size_t kJobMagicBytes = 3;
constexpr std::string_view kTracksMarker = "compress";
constexpr unsigned kJobCompressionGuess = 15;

bool isCompressed(Wrapping wrapping) {
  return wrapping == Wrapping::ZippedJob || wrapping == Wrapping::CompressedTracks;
}

/// The content as gzip members, one for each piece between separators; empty for an empty text.
std::string gzipMembers(std::string_view content) {
  std::string members;
  // The search gives npos after the last separator, which min turns into the size. With four
  // characters and a separator at index 2, the pieces are [0, 2) and [3, 4), and start = 5 ends
  // the loop.
  for (std::size_t start = 0; start <= content.size();) {
    const std::size_t end = std::min(content.find(kMemberSeparator, start), content.size());
    // An empty piece makes no member.
    members += gzipCompress(content.substr(start, end - start));
    start = end + 1;
  }
  return members;
}

// Undoes what wrap does. None when the bytes do not decipher or the fields inside cannot be read.
std::optional<std::string> unwrap(const std::string& file, const DamagedReader& reader) {
  if (reader.wrapping == Wrapping::Bare) return file;
  if (reader.wrapping == Wrapping::Enciphered) return decipher(file.substr(reader.clearBytes));
  const bool job = reader.wrapping == Wrapping::ZippedJob;
  const auto payload = decipher(file.substr(job ? kJobMagicBytes : kTracksMarker.size()));
  if (!payload) return std::nullopt;
  BinaryReader fields(*payload);
  std::string gzip;
  if (job) {
    // Read only to move past it to the length of the gzip data.
    fields.Read<std::int32_t>();
    gzip = fields.ReadText(fields.ReadCount<std::int32_t>(1));
  } else {
    gzip = fields.ReadString();
  }
  // One check covers the reads of both branches, and must come before their result is used.
  if (!fields.Ok()) return std::nullopt;
  return gzipDecompress(gzip, kJobCompressionGuess);
}

std::optional<std::string> wrap(std::string_view content, const std::string& soundFile,
                                const DamagedReader& reader) {
  if (reader.wrapping == Wrapping::Bare) return std::string(content);
  if (reader.wrapping == Wrapping::ZippedJob) {
    return job::Job::ZippedFileAround(gzipMembers(content), Storage::Enciphered);
  }
  if (reader.wrapping == Wrapping::CompressedTracks) {
    BinaryWriter payload;
    payload.WriteString(gzipMembers(content));
    const auto container = encipher(payload.TakeBytes());
    if (!container) return std::nullopt;
    return std::string(kTracksMarker) + *container;
  }
  const auto container = encipher(content);
  if (!container) return std::nullopt;
  // The leading bytes that stay unenciphered are taken from the sound file, so only the content
  // differs.
  return soundFile.substr(0, reader.clearBytes) + *container;
}

}  // namespace

// The snapshot has to see the folder after the set-up has made the file, or there would be nothing
// to restore.
ReaderBench::ReaderBench(const DamagedReader& reader, const Path& folder)
    : reader_(reader), file_(reader.setUp(folder)), files_(folder) {
  if (!files_.Holds(file_)) throw std::runtime_error(reader.name + " made no file to damage");
  if (const auto content = unwrap(SoundFile(), reader)) {
    content_ = *content;
  } else {
    throw std::runtime_error(reader.name + " made a file that is not wrapped as it says");
  }
}

bool ReaderBench::ReadContent(std::string_view content) {
  const auto file = wrap(content, SoundFile(), reader_);
  if (file) return ReadFile(*file);
  // An empty text compresses to nothing, which a compressed file cannot hold: a cut one stands in.
  if (isCompressed(reader_.wrapping))
    return ReadFile(reader_.wrapping == Wrapping::ZippedJob ? "zip" : "compress");
  // Bare content never gets here, since wrap returns it as it is.
  throw std::runtime_error("the container refuses the content");
}

bool ReaderBench::ReadFile(std::string_view bytes) {
  files_.Restore();
  std::string damaged(bytes);
  // Runs on the damaged bytes before they are written, so the reader sees the resealed file.
  if (reader_.reseal) reader_.reseal(damaged);
  writeBytes(file_, damaged);
  return reader_.read(file_);
}

}  // namespace quiltmere::test
