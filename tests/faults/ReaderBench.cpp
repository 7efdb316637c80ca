#include <stdexcept>

#include "foundation/storage/Container.h"
#include "tests/faults/DamagedReaders.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::test {

ReaderBench::ReaderBench(const DamagedReader& reader, const Path& folder)
    : reader_(reader), file_(reader.setUp(folder)), files_(folder) {
  if (!files_.Holds(file_)) throw std::runtime_error(reader.name + " made no file to damage");
  if (reader.wrapping == Wrapping::Bare) {
    content_ = SoundFile();
  } else if (const auto content = decipher(SoundFile().substr(reader.clearBytes))) {
    content_ = *content;
  } else {
    throw std::runtime_error(reader.name + " made a file that is not enciphered");
  }
}

bool ReaderBench::ReadContent(std::string_view content) {
  if (reader_.wrapping == Wrapping::Bare) return ReadFile(content);
  const auto container = encipher(content);
  if (!container) throw std::runtime_error("the container refuses the content");
  return ReadFile(SoundFile().substr(0, reader_.clearBytes) + *container);
}

bool ReaderBench::ReadFile(std::string_view bytes) {
  files_.Restore();
  std::string damaged(bytes);
  if (reader_.reseal) reader_.reseal(damaged);
  writeBytes(file_, damaged);
  return reader_.read(file_);
}

}  // namespace quiltmere::test
