#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include <gmock/gmock.h>

#include "foundation/text/Log.h"
#include "tests/faults/DamagedReaders.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUILTMERE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILTMERE_ASAN 1
#endif
#endif

// A damaged length must not become a huge allocation. AddressSanitizer enforces the cap itself
// (ASAN_OPTIONS in the test's registration); elsewhere this program's own operator new does.
#ifndef QUILTMERE_ASAN
constexpr std::size_t kAllocationCap = std::size_t{256} << 20;

// GCC takes the replaced operators for a mismatch of new and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<std::size_t> largestRefused{0};
}

void* operator new(std::size_t bytes) {
  if (bytes > kAllocationCap) {
    largestRefused = std::max(largestRefused.load(), bytes);
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(bytes ? bytes : 1)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
#endif

namespace quiltmere::test {
namespace {

/// Damaged copies of each file; each reader takes well under a second for all of them.
constexpr std::size_t kChangedCopies = 160;
/// The longest that one damaged read may take before the reader is taken to hang.
constexpr std::chrono::seconds kReadDeadline{60};
/// The same for a case that a fuzzer found, whose read was slow.
constexpr std::chrono::seconds kFoundCaseDeadline{3};

/// Names the read in progress, and ends the program when one takes too long.
class Watchdog {
 public:
  Watchdog() : thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void Start(std::string read, std::chrono::seconds deadline = kReadDeadline) {
    const std::lock_guard<std::mutex> lock(mutex_);
    read_ = std::move(read);
    deadline_ = std::chrono::steady_clock::now() + deadline;
    changed_.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout &&
          std::chrono::steady_clock::now() >= deadline_ && !stopping_) {
        std::fprintf(stderr, "a reader hangs: %s\n", read_.c_str());
        std::abort();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string read_;
  std::chrono::steady_clock::time_point deadline_ =
      std::chrono::steady_clock::now() + std::chrono::hours(24);
  bool stopping_ = false;
  std::thread thread_;
};

void expectNoHugeAllocation(const std::string& read) {
#ifndef QUILTMERE_ASAN
  EXPECT_EQ(largestRefused.exchange(0), 0u) << "huge allocation in " << read;
#else
  (void)read;
#endif
}

class DamagedInput : public testing::TestWithParam<DamagedReader> {};

TEST_P(DamagedInput, IsRefusedOrReadWithoutHarm) {
  const DamagedReader& reader = GetParam();
  const TempFolder folder;
  LogCapture log;
  ReaderBench bench(reader, folder.Path());
  log.Take();
  Watchdog watchdog;
  std::uint32_t seed = 2166136261U;
  for (const char c : reader.name) seed = (seed ^ static_cast<unsigned char>(c)) * 16777619U;

  watchdog.Start(reader.name + ", sound");
  ASSERT_TRUE(bench.ReadContent(bench.SoundContent())) << log.Text();
  for (std::size_t i = 0; i < reader.foundCases.size(); ++i) {
    watchdog.Start(concat(reader.name, ", found case ", i), kFoundCaseDeadline);
    bench.ReadContent(reader.foundCases[i]);
  }

  const auto damageAll = [&](const std::string& sound, const char* kind, auto read) {
    const std::vector<std::string> copies = damagedCopies(sound, seed, kChangedCopies);
    for (std::size_t i = 0; i < copies.size(); ++i) {
      const std::string name = concat(reader.name, ", ", kind, " copy ", i);
      watchdog.Start(name);
      read(copies[i]);
      log.Take();
      expectNoHugeAllocation(name);
    }
  };
  damageAll(bench.SoundContent(), "damaged", [&](const std::string& c) { bench.ReadContent(c); });
  if (reader.wrapping != Wrapping::Bare)
    damageAll(bench.SoundFile(), "stored", [&](const std::string& c) { bench.ReadFile(c); });
}

// A row reports what the library does with the file: a refusal is a refusal, whatever reads on.
TEST(DamagedInputRows, ReportARefusalAsARefusal) {
  const DamagedReader& reader = *findDamagedReader("E57");
  const TempFolder folder;
  LogCapture log;
  ReaderBench bench(reader, folder.Path());
  std::string claimsMore = bench.SoundContent();
  const std::size_t count = claimsMore.find("recordCount='4'");
  ASSERT_NE(count, std::string::npos);
  claimsMore.replace(count, 15, "recordCount='5'");
  EXPECT_FALSE(bench.ReadContent(claimsMore));
  EXPECT_THAT(log.Text(), testing::HasSubstr("a scan has fewer points than it claims"));
}

// The compressed rows reach files of several members, which must read as one text.
TEST(DamagedInputRows, CompressedRowsMakeSeveralMembers) {
  for (const char* name : {"job, compressed", "tracks, compressed"}) {
    SCOPED_TRACE(name);
    const DamagedReader& reader = *findDamagedReader(name);
    const TempFolder folder;
    LogCapture log;
    ReaderBench bench(reader, folder.Path());
    std::string members = bench.SoundContent();
    for (const std::size_t at : {members.size() / 3, members.size() / 2}) {
      members.insert(at, 1, kMemberSeparator);
    }
    // Read from its first member alone, the text would be cut.
    EXPECT_TRUE(bench.ReadContent(members)) << log.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, DamagedInput, testing::ValuesIn(damagedReaders()),
                         [](const auto& info) { return testNameOf(info.param.name); });

}  // namespace
}  // namespace quiltmere::test
