#pragma once

#include <chrono>
#include <cstdint>

#include "job/QueueLayout.h"

namespace quiltmere::engine {

/// The file in the queue's nodes folder by which the other runners know that this one is alive. It
/// is written when made, rewritten by `KeepFresh`, and removed when the engine stops.
class MachineFile {
 public:
  MachineFile(const job::QueueLayout& queue, std::int32_t port);
  ~MachineFile();
  MachineFile(const MachineFile&) = delete;
  MachineFile& operator=(const MachineFile&) = delete;

  /// Rewrites the file when it is older than a few seconds. False when it cannot be written.
  bool KeepFresh();

 private:
  Path file_;
  std::chrono::steady_clock::time_point written_;
};

}  // namespace quiltmere::engine
