#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "job/QueueLayout.h"

namespace quiltmere::engine {

/// The file in the queue's nodes folder by which the other runners know that this one is alive.
/// A thread of its own rewrites it every `period`, however long a task takes, until this object is
/// destroyed; then the file is removed. A write that fails, on a share that is away for a moment
/// or with every file handle taken, is tried again every second. The files that runners which were
/// killed left behind, older than `offline` by the file server's clock, are removed. Nothing is
/// written or removed while the nodes folder is a link, which the queue's writers may plant.
class MachineFile {
 public:
  MachineFile(const job::QueueLayout& queue, std::int32_t port, std::chrono::milliseconds period,
              std::chrono::seconds offline);
  ~MachineFile();
  MachineFile(const MachineFile&) = delete;
  MachineFile& operator=(const MachineFile&) = delete;

  /// False while the file cannot be written. Other runners may then take this one's tasks.
  bool IsFresh() const { return fresh_; }

 private:
  /// Logs only when the file could be written before.
  bool Write();
  void KeepFresh();
  void RemoveStale() const;

  job::QueueLayout layout_;
  Path file_;
  std::chrono::milliseconds period_;
  std::chrono::seconds offline_;
  std::atomic<bool> fresh_{true};
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quiltmere::engine
