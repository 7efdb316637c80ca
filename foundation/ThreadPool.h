#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quiltmere {

/// A fixed set of threads for work that blocks. For work that computes, see `parallelFor`.
class ThreadPool {
 public:
  /// Throws `std::system_error` when a thread cannot be started.
  explicit ThreadPool(std::size_t count);
  /// Waits for the handlers that are running, and drops those that have not begun.
  ~ThreadPool();

  /// Runs `handler` once, on one of the threads. An exception from it becomes an ERROR line.
  void Post(std::function<void()> handler);

 private:
  /// Waits for work; empty when the pool is stopping.
  std::function<void()> TakeHandler();
  void Stop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> handlers_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quiltmere
