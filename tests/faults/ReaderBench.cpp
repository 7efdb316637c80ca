#include <stdexcept>

#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/Gzip.h"
#include "job/Job.h"
#include "tests/faults/DamagedReaders.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::test {
namespace {

constexpr std::size_t kJobMagicBytes = 3;
constexpr unsigned kJobCompressionGuess = 15;

std::optional<std::string> unwrap(const std::string& file, const DamagedReader& reader) {
  if (reader.wrapping == Wrapping::Bare) return file;
  if (reader.wrapping == Wrapping::Enciphered) return decipher(file.substr(reader.clearBytes));
  const auto payload = decipher(file.substr(kJobMagicBytes));
  if (!payload) return std::nullopt;
  BinaryReader fields(*payload);
  fields.Read<std::int32_t>();
  const std::string gzip = fields.ReadText(fields.ReadCount<std::int32_t>(1));
  if (!fields.Ok()) return std::nullopt;
  return gzipDecompress(gzip, kJobCompressionGuess);
}

std::optional<std::string> wrap(std::string_view content, const std::string& soundFile,
                                const DamagedReader& reader) {
  if (reader.wrapping == Wrapping::Bare) return std::string(content);
  if (reader.wrapping == Wrapping::ZippedJob) {
    return job::Job::ZippedFileAround(gzipCompress(content), Storage::Enciphered);
  }
  const auto container = encipher(content);
  if (!container) return std::nullopt;
  return soundFile.substr(0, reader.clearBytes) + *container;
}

}  // namespace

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
  // An empty text compresses to nothing, which a job file cannot hold: a cut one stands in.
  if (reader_.wrapping == Wrapping::ZippedJob) return ReadFile("zip");
  throw std::runtime_error("the container refuses the content");
}

bool ReaderBench::ReadFile(std::string_view bytes) {
  files_.Restore();
  std::string damaged(bytes);
  if (reader_.reseal) reader_.reseal(damaged);
  writeBytes(file_, damaged);
  return reader_.read(file_);
}

}  // namespace quiltmere::test
