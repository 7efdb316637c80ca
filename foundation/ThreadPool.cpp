/*
 * Runs posted handlers on a fixed set of threads that share one queue under `mutex_`; each thread
 * loops on `TakeHandler` until it returns an empty function, which it does once `Stop` has set
 * `stopping_`.
 */
#include "foundation/ThreadPool.h"

#include "foundation/Guard.h"

namespace quiltmere {

ThreadPool::ThreadPool(std::size_t count) {
  try {
    while (threads_.size() < count) {
      threads_.emplace_back([this] {
        while (const auto handler = TakeHandler()) guarded(handler);
      });
    }
  } catch (...) {
    // The destructor does not run when a constructor throws, and destroying a thread that is not
    // joined would end the program.
    Stop();
    throw;
  }
}

ThreadPool::~ThreadPool() { Stop(); }

void ThreadPool::Post(std::function<void()> handler) {
  const std::lock_guard lock(mutex_);
  handlers_.push_back(std::move(handler));
  changed_.notify_one();
}

std::function<void()> ThreadPool::TakeHandler() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopping_ || !handlers_.empty(); });
  if (stopping_) return {};
  auto handler = std::move(handlers_.front());
  handlers_.pop_front();
  return handler;
}

void ThreadPool::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

}  // namespace quiltmere
