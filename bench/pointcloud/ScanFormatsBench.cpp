/*
 * Times the decoding of a LAZ and an E57 sample, with zlib inflating the LAZ file's records as the
 * yardstick for both. Each benchmark is skipped with a reason when its sample is missing, and
 * fails when the sample cannot be read in full.
 */
#include <omp.h>
#include <zlib.h>

#include "bench/support/Targets.h"
#include "core/scanformats/e57/E57PointReader.h"
#include "core/scanformats/las/LasReader.h"
#include "tests/support/Samples.h"

namespace quiltmere::core {
namespace {

constexpr char kUnreadable[] = "the sample cannot be read";
constexpr char kLaz[] = "las/lone-star-split-4.laz";
constexpr char kE57[] = "e57/pumpARowColumnIndexNoInvalidPoints.e57";

/// Skips the benchmark, and says why, when the samples folder lacks `relative`.
bool lacksSample(benchmark::State& state, const std::string& relative) {
  const std::string why = test::whySampleIsMissing(relative);
  if (!why.empty()) bench::skip(state, why);
  return !why.empty();
}

constexpr int kDeflateLevel = 6;

/// The file fits one batch. Empty on failure.
std::string readLazRecords() {
  const auto reader = LasReader::Open(test::samplesFolder() / kLaz);
  std::string records;
  // The bytes must equal the point count times the record length, so a short read is a failure and
  // not a faster run.
  const bool whole =
      reader && reader->ReadRecords(records) &&
      records.size() == reader->GetHeader().pointCount * reader->GetHeader().recordLength;
  return whole ? records : std::string();
}

void inflateRecords(benchmark::State& state) {
  if (lacksSample(state, kLaz)) return;
  std::string records = readLazRecords();
  auto* const plain = reinterpret_cast<Bytef*>(records.data());
  uLongf plainSize = records.size();
  // compressBound gives the worst case to allocate for; compress2 then lowers deflatedSize to the
  // bytes it wrote, which is the length that uncompress needs.
  uLongf deflatedSize = compressBound(plainSize);
  std::vector<Bytef> deflated(deflatedSize);
  compress2(deflated.data(), &deflatedSize, plain, plainSize, kDeflateLevel);
  for (auto _ : state) {
    // Inflates over the original records, which get the same bytes back. Empty records need a
    // check of their own, since nothing at all also inflates without error.
    if (uncompress(plain, &plainSize, deflated.data(), deflatedSize) != Z_OK || records.empty()) {
      state.SkipWithError(kUnreadable);
    }
  }
}

void decodeLazInParallel(benchmark::State& state) {
  if (lacksSample(state, kLaz)) return;
  for (auto _ : state) {
    if (readLazRecords().empty()) state.SkipWithError(kUnreadable);
  }
}

void decodeLazOnOneThread(benchmark::State& state) {
  // The thread limit outlasts this function, so it is put back at the end; otherwise the parallel
  // benchmark registered next would run on one thread too.
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  decodeLazInParallel(state);
  omp_set_num_threads(threads);
}

// True only if reading reaches the end, which Read reports as a count of 0. That is still a filled
// optional and enters the loop, while an empty one ends the loop as a failure. Every field is
// selected so that none goes undecoded.
bool readEveryField(const Path& path) {
  const auto file = E57File::Open(path);
  const auto scan = file ? file->ReadScanHeader(0) : std::nullopt;
  const auto reader = scan ? E57PointReader::Open(*file, *scan) : nullptr;
  if (!reader) return false;
  for (const E57Field& field : scan->fields) reader->Select(field.name);
  while (const auto count = reader->Read()) {
    if (*count == 0) return true;
  }
  return false;
}

void readE57(benchmark::State& state) {
  if (lacksSample(state, kE57)) return;
  const Path path = test::samplesFolder() / kE57;
  for (auto _ : state) {
    if (!readEveryField(path)) state.SkipWithError(kUnreadable);
  }
}

BENCHMARK(inflateRecords)->Apply(bench::repeat);
BENCHMARK(decodeLazOnOneThread)->Apply(bench::repeat);
BENCHMARK(decodeLazInParallel)->Apply(bench::repeat);
BENCHMARK(readE57)->Apply(bench::repeat);

// The E57 sample holds other data than the inflated records, so its bound is tied to this pair of
// samples; replacing either calls for a new one.
const bench::Targets targets(
    {{"LAZ on one thread against zlib", {"decodeLazOnOneThread"}, {"inflateRecords"}, 3.5},
     {"LAZ in parallel against zlib", {"decodeLazInParallel"}, {"inflateRecords"}, 2.2},
     {"E57 against zlib", {"readE57"}, {"inflateRecords"}, 2}});

}  // namespace
}  // namespace quiltmere::core
