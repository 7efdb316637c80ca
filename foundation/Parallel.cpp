#include "foundation/Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <omp.h>
#include <unistd.h>

namespace quiltmere::detail {
namespace {

using Clock = std::chrono::steady_clock;

/// Waking threads and handing them batches takes some microseconds: a loop shorter than this in
/// all runs faster on one thread.
constexpr std::chrono::microseconds kWorthSharing{100};

/// Whether this thread runs a shared loop already: a loop inside it runs on this thread alone,
/// as OpenMP runs nested regions.
thread_local bool insideSharedLoop = false;

/// One loop that threads share: each takes the next batch until none is left.
struct Loop {
  Loop(const std::function<void(std::size_t)>& runBatch, std::size_t batches, std::size_t helpers,
       std::size_t first)
      : runBatch(runBatch), batches(batches), helpers(helpers), next(first) {}

  const std::function<void(std::size_t)>& runBatch;
  const std::size_t batches;
  /// The most workers that may join the calling thread.
  const std::size_t helpers;
  std::atomic<std::size_t> next;
  std::size_t joined = 0;  // under the pool's mutex
  std::size_t working = 0;
  std::mutex failureMutex;
  std::exception_ptr failure;

  bool WantsHelp() const { return joined < helpers && next.load() < batches; }

  void RunBatches() {
    for (std::size_t batch; (batch = next.fetch_add(1)) < batches;) {
      try {
        runBatch(batch);
      } catch (...) {
        next = batches;
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
    }
  }
};

/// The worker threads of one process. They block on a condition variable between loops.
class Pool {
 public:
  /// A child process starts with no threads but its own: the pool of its parent is left alone.
  static Pool& Instance() {
    static std::mutex mutex;
    static Pool* pool = nullptr;
    static pid_t owner = 0;
    const std::lock_guard lock(mutex);
    if (!pool || owner != getpid()) {
      // Never destroyed: its threads wait until the process ends.
      pool = new Pool;
      owner = getpid();
    }
    return *pool;
  }

  /// Runs the loop's batches on this thread and on up to `loop.helpers` workers; returns when all
  /// are done.
  void Run(Loop& loop) {
    {
      const std::lock_guard lock(mutex_);
      AddThreads(loop.helpers);
      loops_.push_back(&loop);
    }
    wake_.notify_all();
    insideSharedLoop = true;
    loop.RunBatches();
    insideSharedLoop = false;
    std::unique_lock lock(mutex_);
    loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
    done_.wait(lock, [&] { return loop.working == 0; });
  }

 private:
  void AddThreads(std::size_t wanted) {
    for (; threads_ < wanted; ++threads_) {
      try {
        std::thread([this] { Work(); }).detach();
      } catch (const std::system_error&) {
        // The threads there are will do.
        return;
      }
    }
  }

  Loop* LoopWantingHelp() const {
    for (Loop* loop : loops_) {
      if (loop->WantsHelp()) return loop;
    }
    return nullptr;
  }

  void Work() {
    insideSharedLoop = true;
    std::unique_lock lock(mutex_);
    while (true) {
      // Batches are taken without the mutex, so a loop may stop wanting help at any moment: the
      // one found is the one joined.
      Loop* found = nullptr;
      wake_.wait(lock, [&] { return (found = LoopWantingHelp()) != nullptr; });
      Loop& loop = *found;
      ++loop.joined;
      ++loop.working;
      lock.unlock();
      loop.RunBatches();
      lock.lock();
      if (--loop.working == 0) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<Loop*> loops_;
  std::size_t threads_ = 0;
};

}  // namespace

void runBatches(std::size_t batches, const std::function<void(std::size_t)>& runBatch) {
  const std::size_t threads = std::min<std::size_t>(std::max(omp_get_max_threads(), 1), batches);
  std::size_t batch = 0;
  if (threads > 1 && !insideSharedLoop) {
    // Only the part of a loop that outlasts this is shared, so a short loop costs no more than
    // on one thread.
    for (const auto start = Clock::now(); batch < batches && Clock::now() - start < kWorthSharing;)
      runBatch(batch++);
  }
  if (threads == 1 || insideSharedLoop || batches - batch < 2) {
    for (; batch < batches; ++batch) runBatch(batch);
    return;
  }
  Loop loop(runBatch, batches, threads - 1, batch);
  Pool::Instance().Run(loop);
  if (loop.failure) std::rethrow_exception(loop.failure);
}

}  // namespace quiltmere::detail
