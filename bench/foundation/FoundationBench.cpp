/*
 * Times the library's storage, text, PLY and loop-sharing code, each against a yardstick that
 * reaches a like result with bare means: AES and a copy, zlib, the tree's own add and get, one
 * read in place, or an even split of the work. The large inputs are function-local statics, built
 * on first use and then shared by the benchmarks that read them. Checks inside the loops mark a
 * run as failed when a result is wrong, so that a fast but broken path does not pass. The targets
 * at the end find the benchmarks by name and argument, so a renamed one must be renamed there too.
 */
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <omp.h>
#include <zlib.h>

#include "bench/support/Targets.h"
#include "foundation/Parallel.h"
#include "foundation/ply/PlyFile.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/Gzip.h"
#include "foundation/storage/MemoryInput.h"
#include "foundation/text/TreeValues.h"

namespace quiltmere {
namespace {

// The labels of the targets quote these sizes as 256 MB, 100 MB, a million and 3 million, so a
// change here has to be repeated there.
constexpr std::size_t kPayloadBytes = 256'000'000;
constexpr std::size_t kInflatedBytes = 100'000'000;
constexpr int kDoubles = 1'000'000;
constexpr std::int32_t kPlyVertices = 3'000'000;

// A stream buffer over memory that the caller owns. It never grows: once the put area is full, the
// inherited overflow() refuses more characters and the stream goes bad. The string must outlive
// the buffer and keep its size while the buffer is in use.
struct PreallocatedBuffer : std::streambuf {
  explicit PreallocatedBuffer(std::string& bytes) {
    setp(bytes.data(), bytes.data() + bytes.size());
  }
};

void containerRoundTrip(benchmark::State& state) {
  std::string payload(kPayloadBytes, 'x');
  // Room for the payload and 48 bytes more, since the buffer over it cannot grow.
  std::string container(kPayloadBytes + 48, '\0');
  for (auto _ : state) {
    PreallocatedBuffer buffer(container);
    std::ostream target(&buffer);
    // The filtering stream is a temporary, destroyed at the semicolon. Whatever it finishes on
    // destruction is therefore written before the next lines read the container; a named stream
    // would still be open then.
    Filtering_OStream(target) << payload;
    MemoryInput source(container);
    Filtering_IStream(source).read(payload.data(), payload.size());
  }
  // After the loop, so that the search through 256 million characters is not timed.
  if (payload.find_first_not_of('x') != payload.npos) state.SkipWithError("the payload changed");
}
BENCHMARK(containerRoundTrip)->Apply(bench::repeat);

// The yardstick for the container: in each direction one copy and one pass of the cipher in place,
// with nothing wrapped around the data.
void bareAesRoundTrip(benchmark::State& state) {
  std::vector<CryptoPP::byte> from(kPayloadBytes, 'x');
  std::vector<CryptoPP::byte> to(kPayloadBytes, 'y');
  const CryptoPP::byte key[32] = {};
  for (auto _ : state) {
    // The swap runs after each pass, so the second pass takes the output of the first. CTR mode
    // applies the same key stream in both directions, hence the second encryption restores the
    // x's, and after two swaps `from` holds them again for the next iteration.
    for (int direction = 0; direction < 2; ++direction, from.swap(to)) {
      std::memcpy(to.data(), from.data(), to.size());
      // Made anew for each pass, so that the counter starts from the same value. A cipher kept
      // across passes would go on along its key stream, and the second pass would not undo the
      // first.
      CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption(key, sizeof key, key)
          .ProcessData(to.data(), to.data(), to.size());
    }
  }
}
BENCHMARK(bareAesRoundTrip)->Apply(bench::repeat);

// Lines of short numbers, compressed once for both inflating benchmarks. The generator keeps its
// default seed, so each run inflates the same text. The loop overshoots by part of a line, and
// substr cuts that off to make the inflated size exactly kInflatedBytes.
const std::string& gzippedNumbers() {
  static const std::string gzip = [] {
    std::mt19937 random;
    std::string text;
    while (text.size() < kInflatedBytes) text += concat("<x>", random() % 100'000, "</x>\n");
    return gzipCompress(text.substr(0, kInflatedBytes), Compression::Fast);
  }();
  return gzip;
}

void inflateWithOurs(benchmark::State& state) {
  // Fetched before the loop, so that generating and compressing the text is not timed.
  const std::string& gzip = gzippedNumbers();
  for (auto _ : state) {
    if (gzipDecompress(gzip, 3).size() != kInflatedBytes) state.SkipWithError("wrong size");
  }
}
BENCHMARK(inflateWithOurs)->Apply(bench::repeat);

void inflateWithZlib(benchmark::State& state) {
  std::string gzip = gzippedNumbers();
  for (auto _ : state) {
    // Allocated in the loop, as a function that returns its output must do too. Plain new[] leaves
    // the bytes unset, which spares a pass of zeroing.
    const std::unique_ptr<Bytef[]> output(new Bytef[kInflatedBytes]);
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer; without it the
    // input would be rejected as not being a zlib stream.
    inflateInit2(&stream, MAX_WBITS + 16);
    stream.next_in = reinterpret_cast<Bytef*>(gzip.data());
    stream.avail_in = gzip.size();
    stream.next_out = output.get();
    stream.avail_out = kInflatedBytes;
    // The whole input and enough output are at hand, so one call must reach the end. Anything but
    // Z_STREAM_END means damaged input or an output buffer that is too small.
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("not inflated");
    inflateEnd(&stream);
  }
}
BENCHMARK(inflateWithZlib)->Apply(bench::repeat);

// Sends each value through a fresh tree and demands the very same double back. Sevenths seldom end
// in binary or decimal, such as 4000000.142857... for i = 1, so dropped digits show up. The text
// is compared for each thousandth value only, to keep formatString out of the timing.
template <class RoundTrip>
void doubles(benchmark::State& state, const RoundTrip& roundTrip) {
  for (auto _ : state) {
    for (int i = 0; i < kDoubles; ++i) {
      Tree tree;
      const double value = 4e6 + i / 7.0;
      if (roundTrip(tree, value) != value) state.SkipWithError("a value changed");
      if (i % 1000 == 0 && tree.front().second.data() != formatString("%.17g", value)) {
        state.SkipWithError("the text differs");
      }
    }
  }
}
BENCHMARK_CAPTURE(doubles, ours, [](Tree& tree, double value) {
  // No tested value is 0, as they start at 4,000,000, so a read that leaves this untouched counts
  // as a changed value.
  double read = 0;
  addTreeValue(tree, "x", value);
  readTreeValue(tree, "x", read);
  return read;
})->Apply(bench::repeat);
BENCHMARK_CAPTURE(doubles, boost, [](Tree& tree, double value) {
  tree.add("x", value);
  return tree.get<double>("x");
})->Apply(bench::repeat);

/// A scanned point set as scanners and meshers write it: position, normal and colour.
const std::vector<PlyProperty>& plyVertexProperties() {
  // Six floats and three bytes, 27 bytes an item. readPlyInOneRead has this order and these types
  // built in and must change along with them.
  static const std::vector<PlyProperty> properties = [] {
    std::vector<PlyProperty> all;
    for (const char* name : {"x", "y", "z", "nx", "ny", "nz"}) {
      all.push_back(PlyProperty::Scalar(name, PlyType::Float32));
    }
    for (const char* name : {"red", "green", "blue"}) {
      all.push_back(PlyProperty::Scalar(name, PlyType::UInt8));
    }
    return all;
  }();
  return properties;
}

const std::string& plyVertexFile() {
  static const std::string file = [] {
    std::ostringstream out;
    PlyFile ply;
    ply.OpenForWriting(&out, {"vertex"}, PlyFormat::BinaryLittleEndian);
    ply.DescribeProperties("vertex", plyVertexProperties());
    ply.ElementCount("vertex", kPlyVertices);
    ply.WriteHeader();
    std::mt19937 random;
    std::uniform_real_distribution<float> coordinate(-500, 500);
    for (std::int32_t i = 0; i < kPlyVertices; ++i) {
      for (const PlyProperty& property : plyVertexProperties()) {
        // Colours are whole numbers from 0 to 255, which a byte holds exactly. Values are put
        // vertex by vertex in the declared order of the properties, as the binary layout requires.
        ply.PutPropertyFloat(property, property.externalType == PlyType::UInt8
                                           ? static_cast<float>(random() % 256)
                                           : coordinate(random));
      }
    }
    return out.str();
  }();
  return file;
}

// Nine properties of 3 million vertices make 27 million values. Only their number is checked, not
// what they are.
void checkValues(benchmark::State& state, const std::vector<double>& values) {
  if (values.size() != plyVertexProperties().size() * kPlyVertices) {
    state.SkipWithError("values are missing");
  }
}

void readPlyWithOurs(benchmark::State& state) {
  for (auto _ : state) {
    MemoryInput in(plyVertexFile());
    PlyFile ply;
    if (!ply.OpenForReading(&in)) state.SkipWithError("no header");
    const PlyElement& element = ply.GetHeader().elements.front();
    std::vector<double> values;
    if (!ply.ReadItems(element, element.count, values)) state.SkipWithError("cut short");
    checkValues(state, values);
  }
}

/// What a reader that knows the layout beforehand does: the element's bytes in one read into one
/// buffer, and the same values taken from it in place.
void readPlyInOneRead(benchmark::State& state) {
  constexpr std::size_t kFloats = 6;
  constexpr std::size_t kBytes = 3;
  constexpr std::size_t kItemBytes = kFloats * sizeof(float) + kBytes;
  for (auto _ : state) {
    const std::string& file = plyVertexFile();
    const std::string_view end = "end_header\n";
    // The vertex data begins right behind the newline that ends the header.
    MemoryInput in(std::string_view(file).substr(file.find(end) + end.size()));
    const std::size_t size = kPlyVertices * kItemBytes;
    const std::unique_ptr<char[]> bytes(new char[size]);
    if (!in.read(bytes.get(), static_cast<std::streamsize>(size))) state.SkipWithError("cut short");
    std::vector<double> values;
    values.reserve(kPlyVertices * (kFloats + kBytes));
    for (const char* item = bytes.get(); item < bytes.get() + size; item += kItemBytes) {
      for (std::size_t p = 0; p < kFloats; ++p) {
        float value;
        // Items of 27 bytes leave most floats unaligned, the second item starting at byte 27, so
        // they are copied out rather than read through a float pointer.
        std::memcpy(&value, item + p * sizeof(float), sizeof value);
        values.push_back(value);
      }
      for (std::size_t p = 0; p < kBytes; ++p) {
        // Where char is signed, a colour of 200 would otherwise become -56.
        values.push_back(static_cast<std::uint8_t>(item[kFloats * sizeof(float) + p]));
      }
    }
    checkValues(state, values);
  }
}
const int plyRounds = bench::alternate(
    {{"readPlyWithOurs", readPlyWithOurs}, {"readPlyInOneRead", readPlyInOneRead}});

/// Keeps a core busy for the time, as a long loop body does.
void computeFor(std::chrono::milliseconds time) {
  for (const auto until = std::chrono::steady_clock::now() + time;
       std::chrono::steady_clock::now() < until;) {
  }
}

constexpr std::chrono::milliseconds kLongCall{10};

void parallelLongCalls(benchmark::State& state) {
  const auto calls = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) parallelFor(calls, [](std::size_t) { computeFor(kLongCall); });
}
BENCHMARK(parallelLongCalls)->Arg(2)->Arg(4)->Arg(15)->Apply(bench::repeat);

/// What the loop would take on its threads with nothing lost to sharing it.
void idealLongCalls(benchmark::State& state) {
  const auto threads = static_cast<std::int64_t>(std::max(omp_get_max_threads(), 1));
  // Rounded up, as a started round lasts a full call: with 4 threads, 15 calls take (15 + 3) / 4 =
  // 4 rounds, or 40 ms.
  const std::int64_t rounds = (state.range(0) + threads - 1) / threads;
  for (auto _ : state) computeFor(rounds * kLongCall);
}
BENCHMARK(idealLongCalls)->Arg(2)->Arg(4)->Arg(15)->Apply(bench::repeat);

// Each entry bounds the first measurement divided by the second. A bound such as 1 / 0.7 reads as
// at least 0.7 of the yardstick's speed, about 1.43 times its time.
const bench::Targets targets({
    {"a loop of 2 calls of 10 ms / the ideal", {"parallelLongCalls/2"}, {"idealLongCalls/2"}, 1.2},
    {"a loop of 4 calls of 10 ms / the ideal", {"parallelLongCalls/4"}, {"idealLongCalls/4"}, 1.2},
    {"a loop of 15 calls of 10 ms / the ideal",
     {"parallelLongCalls/15"},
     {"idealLongCalls/15"},
     1.2},
    {"container of 256 MB / AES and a copy", {"containerRoundTrip"}, {"bareAesRoundTrip"}, 1 / 0.5},
    {"gzipDecompress of 100 MB / zlib", {"inflateWithOurs"}, {"inflateWithZlib"}, 1 / 0.7},
    {"a million doubles / the tree's add and get", {"doubles/ours"}, {"doubles/boost"}, 0.5},
    {"reading 3 million PLY vertices / one read in place",
     {"readPlyWithOurs"},
     {"readPlyInOneRead"},
     1.2},
});

}  // namespace
}  // namespace quiltmere
