#include <cstring>
#include <random>

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <zlib.h>

#include "bench/support/Targets.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/Gzip.h"
#include "foundation/storage/MemoryInput.h"
#include "foundation/text/TreeValues.h"

namespace quiltmere {
namespace {

constexpr std::size_t kPayloadBytes = 256'000'000;
constexpr std::size_t kInflatedBytes = 100'000'000;
constexpr int kDoubles = 1'000'000;

struct PreallocatedBuffer : std::streambuf {
  explicit PreallocatedBuffer(std::string& bytes) {
    setp(bytes.data(), bytes.data() + bytes.size());
  }
};

void containerRoundTrip(benchmark::State& state) {
  std::string payload(kPayloadBytes, 'x');
  std::string container(kPayloadBytes + 48, '\0');
  for (auto _ : state) {
    PreallocatedBuffer buffer(container);
    std::ostream target(&buffer);
    Filtering_OStream(target) << payload;
    MemoryInput source(container);
    Filtering_IStream(source).read(payload.data(), payload.size());
  }
  if (payload.find_first_not_of('x') != payload.npos) state.SkipWithError("the payload changed");
}
BENCHMARK(containerRoundTrip)->Apply(bench::repeat);

void bareAesRoundTrip(benchmark::State& state) {
  std::vector<CryptoPP::byte> from(kPayloadBytes, 'x');
  std::vector<CryptoPP::byte> to(kPayloadBytes, 'y');
  const CryptoPP::byte key[32] = {};
  for (auto _ : state) {
    for (int direction = 0; direction < 2; ++direction, from.swap(to)) {
      std::memcpy(to.data(), from.data(), to.size());
      CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption(key, sizeof key, key)
          .ProcessData(to.data(), to.data(), to.size());
    }
  }
}
BENCHMARK(bareAesRoundTrip)->Apply(bench::repeat);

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
  const std::string& gzip = gzippedNumbers();
  for (auto _ : state) {
    if (gzipDecompress(gzip, 3).size() != kInflatedBytes) state.SkipWithError("wrong size");
  }
}
BENCHMARK(inflateWithOurs)->Apply(bench::repeat);

void inflateWithZlib(benchmark::State& state) {
  std::string gzip = gzippedNumbers();
  for (auto _ : state) {
    const std::unique_ptr<Bytef[]> output(new Bytef[kInflatedBytes]);
    z_stream stream{};
    inflateInit2(&stream, MAX_WBITS + 16);
    stream.next_in = reinterpret_cast<Bytef*>(gzip.data());
    stream.avail_in = gzip.size();
    stream.next_out = output.get();
    stream.avail_out = kInflatedBytes;
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("not inflated");
    inflateEnd(&stream);
  }
}
BENCHMARK(inflateWithZlib)->Apply(bench::repeat);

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
  double read = 0;
  addTreeValue(tree, "x", value);
  readTreeValue(tree, "x", read);
  return read;
})->Apply(bench::repeat);
BENCHMARK_CAPTURE(doubles, boost, [](Tree& tree, double value) {
  tree.add("x", value);
  return tree.get<double>("x");
})->Apply(bench::repeat);

const bench::Targets targets({
    {"container of 256 MB / AES and a copy", {"containerRoundTrip"}, {"bareAesRoundTrip"}, 1 / 0.5},
    {"gzipDecompress of 100 MB / zlib", {"inflateWithOurs"}, {"inflateWithZlib"}, 1 / 0.7},
    {"a million doubles / the tree's add and get", {"doubles/ours"}, {"doubles/boost"}, 0.5},
});

}  // namespace
}  // namespace quiltmere
