// Feeds a fuzzer's inputs to one reader of the table, as the content of its file (within the
// container for an enciphered one). QUILTMERE_FUZZ_READER names the reader; when
// QUILTMERE_FUZZ_SEEDS names a folder, the reader's sound file and the cases once found for it are
// put there as the first inputs.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "tests/faults/DamagedReaders.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace quiltmere;

/// Swallows the log lines, which would slow the fuzzer down by far.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type character) override { return traits_type::not_eof(character); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

struct Fuzzing {
  NullBuffer sink;
  test::TempFolder folder;
  std::unique_ptr<test::ReaderBench> bench;
};

Fuzzing* fuzzing = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* name = std::getenv("QUILTMERE_FUZZ_READER");
  const test::DamagedReader* reader = name ? test::findDamagedReader(name) : nullptr;
  if (!reader) {
    std::fprintf(stderr, "set QUILTMERE_FUZZ_READER to one of:\n");
    for (const auto& known : test::damagedReaders())
      std::fprintf(stderr, "  %s\n", known.name.c_str());
    std::exit(2);
  }
  fuzzing = new Fuzzing;
  fuzzing->bench = std::make_unique<test::ReaderBench>(*reader, fuzzing->folder.Path());
  if (const char* seeds = std::getenv("QUILTMERE_FUZZ_SEEDS")) {
    const boost::filesystem::path folder(seeds);
    test::writeBytes(folder / "sound", fuzzing->bench->SoundContent());
    for (std::size_t i = 0; i < reader->foundCases.size(); ++i)
      test::writeBytes(folder / ("found " + std::to_string(i)), reader->foundCases[i]);
  }
  std::cout.rdbuf(&fuzzing->sink);
  std::clog.rdbuf(&fuzzing->sink);
  std::cerr.rdbuf(&fuzzing->sink);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing->bench->ReadContent({reinterpret_cast<const char*>(data), size});
  return 0;
}
