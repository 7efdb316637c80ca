#include "foundation/Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <omp.h>
#include <unistd.h>

namespace quiltmere::detail {
namespace {

using Clock = std::chrono::steady_clock;

/// Waking threads and handing them batches takes some microseconds: the workers join a loop only
/// once it has run this long, so that a short loop costs little more than on one thread while a
/// loop of a few long batches has them shared from its start.
constexpr std::chrono::microseconds kWorthSharing{100};

/// Whether this thread runs a shared loop already: a loop inside it runs on this thread alone,
/// as OpenMP runs nested regions.
thread_local bool insideSharedLoop = false;

/// One loop that threads share: each takes the next batch until none is left.
struct Loop {
  Loop(const std::function<void(std::size_t)>& runBatch, std::size_t batches, std::size_t helpers)
      : runBatch(runBatch), batches(batches), helpers(helpers) {}

  const std::function<void(std::size_t)>& runBatch;
  const std::size_t batches;
  /// The most workers that may join the calling thread.
  const std::size_t helpers;
  const Clock::time_point shareAt = Clock::now() + kWorthSharing;
  std::atomic<std::size_t> next{0};
  // Under the pool's mutex:
  bool shared = false;
  std::size_t joined = 0;
  std::size_t working = 0;
  std::mutex failureMutex;
  std::exception_ptr failure;

  bool WantsHelp() const { return shared && joined < helpers && next.load() < batches; }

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

/// The worker threads of one process, and the herald that calls them to a loop once it has run
/// long enough. All of them block on condition variables between loops.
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

  /// Runs the loop's batches on this thread and, once it has run for `kWorthSharing`, on up to
  /// `loop.helpers` workers too; returns when all are done.
  void Run(Loop& loop) {
    bool callHerald = false;
    bool sharedNow = false;
    {
      const std::lock_guard lock(mutex_);
      AddThreads(loop.helpers);
      // Without a herald, nobody would call the workers later.
      sharedNow = loop.shared = !herald_;
      loops_.push_back(&loop);
      callHerald = heraldIdle_;
      heraldIdle_ = false;
    }
    if (sharedNow) wake_.notify_all();
    if (callHerald) heraldCall_.notify_one();
    insideSharedLoop = true;
    loop.RunBatches();
    insideSharedLoop = false;
    std::unique_lock lock(mutex_);
    loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
    done_.wait(lock, [&] { return loop.working == 0; });
  }

 private:
  void AddThreads(std::size_t wanted) {
    try {
      if (!herald_) {
        std::thread([this] { Herald(); }).detach();
        herald_ = true;
      }
      for (; threads_ < wanted; ++threads_) std::thread([this] { Work(); }).detach();
    } catch (const std::system_error&) {
      // The threads there are will do.
    }
  }

  Loop* LoopWantingHelp() const {
    for (Loop* loop : loops_) {
      if (loop->WantsHelp()) return loop;
    }
    return nullptr;
  }

  /// Shares each loop once it has run long enough, and sleeps while no loop waits for that.
  void Herald() {
    std::unique_lock lock(mutex_);
    while (true) {
      std::optional<Clock::time_point> earliest;
      for (const Loop* loop : loops_) {
        if (!loop->shared) earliest = std::min(earliest.value_or(loop->shareAt), loop->shareAt);
      }
      if (!earliest) {
        heraldIdle_ = true;
        heraldCall_.wait(lock, [&] { return !heraldIdle_; });
        continue;
      }
      if (Clock::now() < *earliest) {
        heraldCall_.wait_until(lock, *earliest);
        continue;
      }
      const auto now = Clock::now();
      for (Loop* loop : loops_) loop->shared = loop->shared || loop->shareAt <= now;
      if (LoopWantingHelp()) wake_.notify_all();
    }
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
  std::condition_variable heraldCall_;
  std::vector<Loop*> loops_;
  std::size_t threads_ = 0;
  bool herald_ = false;
  bool heraldIdle_ = false;
};

}  // namespace

void runBatches(std::size_t batches, const std::function<void(std::size_t)>& runBatch) {
  const std::size_t threads = std::min<std::size_t>(std::max(omp_get_max_threads(), 1), batches);
  // No batch, or one, is nothing to share.
  if (threads < 2 || insideSharedLoop) {
    for (std::size_t batch = 0; batch < batches; ++batch) runBatch(batch);
    return;
  }
  Loop loop(runBatch, batches, threads - 1);
  Pool::Instance().Run(loop);
  if (loop.failure) std::rethrow_exception(loop.failure);
}

}  // namespace quiltmere::detail
