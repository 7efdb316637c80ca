/*
 * Tests the base layer: reference counts, the alias of kernel objects, parallelFor, and the
 * statistics. The counting tests run for two base classes and read a counter that each destructor
 * raises. The parallel tests record which threads ran a loop and when, so they depend on the
 * number of OpenMP threads and keep calls busy for a set time. The streamed median is compared
 * with one taken from the complete data.
 */
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <omp.h>
#include <quiltmereSDK/SmartReferenced.h>

#include "General/Common/RefPtr.h"
#include "foundation/Guard.h"
#include "foundation/Parallel.h"
#include "foundation/Statistics.h"
#include "master/KernelBase.h"
#include "tests/support/LogCapture.h"

namespace quiltmere {
namespace {

using testing::HasSubstr;

// Raises an outside counter on destruction. It holds the counter by pointer, so a copy reports to
// the same one. A Link owns its next, so destroying a head also releases the rest of the chain.
template <class Base>
struct Link : Base {
  explicit Link(int& destroyed) : destroyed(&destroyed) {}
  ~Link() override { ++*destroyed; }
  int* destroyed;
  RefPtr<Link> next;
};

template <class Base>
class Counted : public testing::Test {};
using CountedBases = testing::Types<Referenced, quiltmereSDK::SmartReferenced>;
// Each TYPED_TEST below runs once per base class, so both must offer the same counting interface.
TYPED_TEST_SUITE(Counted, CountedBases);

TYPED_TEST(Counted, LivesExactlyAsLongAsItsOwners) {
  int destroyed = 0;
  // release gives the object up without deleting it, although its count falls to 0. The next
  // RefPtr that takes it makes the count 1.
  auto* handedOver = makeRef<Link<TypeParam>>(destroyed).release();
  EXPECT_EQ(handedOver->referenceCount(), 0);

  RefPtr<Link<TypeParam>> head = handedOver;
  EXPECT_TRUE(head == handedOver);
  // The copy is made while head->next is still null, so the new object has no successor and no
  // cycle arises.
  head->next = new Link<TypeParam>(*head);
  EXPECT_EQ(head->next->referenceCount(), 1) << "a copy does not take its source's count";

  // Only the old head owns the object assigned here. The pointer must take the new reference
  // before it drops the old one, or the new head would be destroyed along with the old.
  head = head->next.get();
  EXPECT_EQ(destroyed, 1) << "the old head was all that kept the new one alive";
  head.reset();
  EXPECT_EQ(destroyed, 2);
}

TYPED_TEST(Counted, WarnsWhenDestroyedWhileReferenced) {
  test::LogCapture log;
  int destroyed = 0;
  { Link<TypeParam>{destroyed}; }
  EXPECT_EQ(log.Text(), "");
  // The temporary dies at the end of the statement with its count still 1, which triggers the
  // warning. The block above dies with 0 and stays silent.
  Link<TypeParam>(destroyed).ref();
  EXPECT_THAT(log.Text(), HasSubstr("\n         the final reference count was 1, memory"));
}

TEST(Referenced, SurvivesCopiesFromManyThreads) {
  int destroyed = 0;
  const auto shared = makeRef<Link<Referenced>>(destroyed);
  // Each call takes a reference and drops it at once. If increments or decrements got lost between
  // threads, the final count would not be 1, or the object would already be gone.
  parallelFor(
      1'000'000, [&](std::size_t) { RefPtr<Referenced>{shared}; }, 1000);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(shared->referenceCount(), 1);
}

TEST(KernelBase, AliasKeepsTheNameItFirstFellBackTo) {
  struct Named : master::KernelBaseRef {
    master::KernelType GetKernelType() const override { return master::KernelType::Tile; }
    void MarkModified() override { ++changes; }
    int changes = 0;
  } object;
  object.SetName(L"Block 1");
  // This read has a lasting effect: the alias is still empty, so it takes over the current name
  // and keeps it through the next SetName.
  EXPECT_EQ(object.GetAlias(), L"Block 1");
  object.SetName(L"Block 2");
  EXPECT_EQ(object.GetAlias(), L"Block 1");
  // An empty alias counts as not set, so the next read falls back again, now to Block 2.
  object.SetAlias(L"");
  EXPECT_EQ(object.GetAlias(), L"Block 2");
  // Two SetName calls and one SetAlias make 3. Taking over the name while reading does not count
  // as a change.
  EXPECT_EQ(object.changes, 3);
  EXPECT_NE(object.GetGUID(), Named().GetGUID());
}

int threadsOfThisProcess() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The line reads like "Threads:", a tab and a number. The label has 8 characters, and stoi
    // skips the tab. Without such a line the result is 0.
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return 0;
}

TEST(Parallel, VisitsEachIndexOnceAndCarriesAnExceptionToTheCaller) {
  for (const std::size_t count : {0, 1}) {
    // A plain counter is enough, since at most one call runs.
    std::size_t calls = 0;
    parallelFor(count, [&](std::size_t) { ++calls; });
    EXPECT_EQ(calls, count);
  }
  // The workers and their herald, and the threads of the libraries, but no more.
  EXPECT_LE(threadsOfThisProcess(), omp_get_max_threads() + 8);
  // 1003 is no multiple of the 10 passed below, so a remainder of 3 has to be visited too. Each
  // call writes its own element, so no lock is needed.
  std::vector<int> visits(1003);
  parallelFor(
      visits.size(), [&](std::size_t i) { ++visits[i]; }, 10);
  EXPECT_THAT(visits, testing::Each(1));

  test::LogCapture log;
  // The exception may arise on a worker thread. It has to reach the thread that called
  // parallelFor, or guarded could not turn it into a log line and false.
  EXPECT_FALSE(guarded([] {
    parallelFor(100, [](std::size_t i) {
      if (i == 57) throw std::runtime_error("out of luck");
    });
    return true;
  }));
  EXPECT_THAT(log.Text(), HasSubstr("out of luck"));
}

/// The threads that ran a loop of `count` calls that each compute for `each`.
std::set<std::thread::id> threadsOfLoop(std::size_t count, std::chrono::microseconds each) {
  std::mutex mutex;
  std::set<std::thread::id> threads;
  parallelFor(count, [&](std::size_t) {
    // Spins instead of sleeping, so that the thread really is busy for the given time.
    for (const auto until = std::chrono::steady_clock::now() + each;
         std::chrono::steady_clock::now() < until;) {
    }
    const std::lock_guard lock(mutex);
    threads.insert(std::this_thread::get_id());
  });
  return threads;
}

TEST(Parallel, SharesOnlyTheLoopsThatPay) {
  using namespace std::chrono_literals;
  const auto self = testing::ElementsAre(std::this_thread::get_id());
  // A few short calls take less time than handing them out would.
  EXPECT_THAT(threadsOfLoop(20, 0us), self);
  if (omp_get_max_threads() > 1) {
    EXPECT_GT(threadsOfLoop(64, 2ms).size(), 1U);
  }

  const int threads = omp_get_max_threads();
  // The setting outlives this test, so the old value is put back below.
  omp_set_num_threads(1);
  EXPECT_THAT(threadsOfLoop(64, 1ms), self);
  omp_set_num_threads(threads);
}

// A loop of a few long calls is shared from its start: none of them waits for the first to end.
TEST(Parallel, RunsAFewLongCallsSideBySide) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kEach = std::chrono::milliseconds(30);
  const auto threads = static_cast<std::size_t>(omp_get_max_threads());
  if (threads < 2) GTEST_SKIP() << "one thread shares nothing";
  // No more calls than threads, or some would rightly have to wait for a free one.
  for (const std::size_t count : {std::size_t{2}, std::min<std::size_t>(4, threads)}) {
    SCOPED_TRACE(count);
    std::vector<Clock::time_point> starts(count), ends(count);
    parallelFor(count, [&](std::size_t i) {
      starts[i] = Clock::now();
      for (const auto until = starts[i] + kEach; Clock::now() < until;) {
      }
      ends[i] = Clock::now();
    });
    const auto firstEnd = *std::min_element(ends.begin(), ends.end());
    // If each call starts before the earliest end, all of them overlapped. Run one after another,
    // the second would start only after the first had finished its 30 ms.
    for (std::size_t i = 0; i < count; ++i) EXPECT_LT(starts[i], firstEnd) << i;
  }
}

TEST(Parallel, ServesManyLoopsOfSeveralThreadsAtOnce) {
  using namespace std::chrono_literals;
  constexpr int kClients = 8;
  constexpr int kLoops = 400;
  constexpr std::size_t kCalls = 40;
  std::vector<std::thread> clients;
  clients.reserve(kClients);
  std::atomic<std::size_t> calls{0};
  for (int client = 0; client < kClients; ++client) {
    clients.emplace_back([&] {
      // Each loop is just long enough to be shared, so that workers join loops as they end.
      for (int loop = 0; loop < kLoops; ++loop) {
        parallelFor(kCalls, [&](std::size_t) {
          for (const auto until = std::chrono::steady_clock::now() + 3us;
               std::chrono::steady_clock::now() < until;) {
          }
          ++calls;
        });
      }
    });
  }
  for (std::thread& client : clients) client.join();
  // 8 clients times 400 loops times 40 calls make 128,000. A call lost or run twice while workers
  // change loops would alter the sum.
  EXPECT_EQ(calls, kClients * kLoops * kCalls);
}

TEST(Parallel, RunsALoopInsideASharedOneOnItsThread) {
  using namespace std::chrono_literals;
  std::atomic<int> calls{0};
  std::atomic<int> sharedOnAWorker{0};
  const auto caller = std::this_thread::get_id();
  parallelFor(16, [&](std::size_t) {
    const auto threads = threadsOfLoop(4, 1ms);
    // Counts only calls that ran on a worker: there, the inner loop must stay on that one thread.
    // The caller's own calls are left out.
    if (std::this_thread::get_id() != caller && threads.size() > 1) ++sharedOnAWorker;
    ++calls;
  });
  EXPECT_EQ(calls, 16);
  EXPECT_EQ(sharedOnAWorker, 0);
}

TEST(Statistics, MedianIsTheUpperMiddleAndQuantileRoundsDown) {
  std::vector<double> values = {4, 1, 3, 2};
  // Sorted, the values are 1, 2, 3, 4. The median takes index 4 / 2 = 2, which is 3. The quantile
  // 0.5 takes 0.5 of the last index 3, which is 1.5, rounded down to 1, and gives 2.
  EXPECT_EQ(median(values.begin(), values.end()), 3);
  EXPECT_EQ(quantile(values.begin(), values.end(), 0.5), 2);
  EXPECT_EQ(quantile(values.begin(), values.end(), 1), 4);
  EXPECT_THROW(median(values.end(), values.end()), std::exception);
}

TEST(Statistics, AStreamedMedianIsThatOfAllValuesWhateverSharesTheirLeadingBits) {
  constexpr std::uint64_t kMostKept = 16;
  // A fixed seed, so that each run tests the same values.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> spread(0, 10);
  const auto valuesOf = [&](std::size_t count, const auto& make) {
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = make(i);
    return values;
  };
  const struct {
    const char* name;
    std::vector<double> values;
  } cases[] = {
      {"none", {}},
      {"one", {2.5}},
      {"spread", valuesOf(1001, [&](std::size_t) { return spread(random); })},
      // An exact survey: every error is 0.
      {"all zero", valuesOf(1000, [](std::size_t) { return 0.0; })},
      {"mostly zero", valuesOf(999, [](std::size_t i) { return i % 10 == 0 ? 1.0 : 0.0; })},
      // All share far more than the leading bits that are counted first.
      {"one ulp apart",
       valuesOf(500, [](std::size_t i) { return 1 + static_cast<double>(i % 37) * 0x1p-52; })},
      {"two values apart in the last bit",
       valuesOf(400, [](std::size_t i) { return i % 3 ? 1.0 : std::nextafter(1.0, 2.0); })},
  };
  for (const auto& c : cases) {
    // Most cases hold far more values than the 16 allowed here, so the median cannot come from
    // stored values alone and Find has to go through the data again.
    StreamedMedian streamed(kMostKept);
    for (const double value : c.values) streamed.Add(value);
    int passes = 0;
    // Find may call this several times, and each call must deliver all values again. They come in
    // reverse, so the result must not depend on the order in which Add saw them.
    const double found = streamed.Find([&](const auto& visit) {
      ++passes;
      for (auto i = c.values.rbegin(); i != c.values.rend(); ++i) visit(*i);
    });
    std::vector<double> sorted = c.values;
    // median throws on an empty range, while the streamed one is expected to give 0 for no values.
    const double expected = sorted.empty() ? 0 : median(sorted.begin(), sorted.end());
    EXPECT_EQ(found, expected) << c.name;
    EXPECT_LE(passes, 4) << c.name;
  }
}

}  // namespace
}  // namespace quiltmere
