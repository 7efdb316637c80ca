#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/storage/SemaphoreFile.h"
#include "job/Status.h"

namespace quiltmere::engine {

/// What the engine tells the engine manager about itself, and what the manager may change. Shared
/// by the thread that runs tasks and the one that answers the manager.
class EngineState {
 public:
  explicit EngineState(std::vector<job::TaskType> kinds) : kinds_(std::move(kinds)) {}

  bool IsPaused() const { return paused_; }
  void SetPaused(bool paused) { paused_ = paused; }

  /// The kinds of task to take; none, after the manager gave an empty list, takes none.
  std::vector<job::TaskType> GetKinds() const;
  void SetKinds(std::vector<job::TaskType> kinds);

  /// The project of the task at work; empty while the engine is idle.
  std::wstring GetProject() const;
  void SetProject(std::wstring project);

 private:
  std::atomic<bool> paused_{false};
  mutable std::mutex mutex_;
  std::vector<job::TaskType> kinds_;
  std::wstring project_;
};

/// Makes the engine known to the engine manager of any client on the network: announces it once a
/// second, and answers the manager's requests and commands on the engine's port, from a thread of
/// its own until it is destroyed. The engine serves the queue of its arguments only, and keeps no
/// cache, so it refuses to be given another queue or cache folder.
class Presence {
 public:
  struct Identity {
    std::uint16_t port;
    std::wstring queueFolder;
    LockType lockType;
  };

  /// Throws when the port cannot be listened on.
  Presence(const Identity& identity, EngineState& state);
  ~Presence();
  Presence(const Presence&) = delete;
  Presence& operator=(const Presence&) = delete;

 private:
  class Server;

  std::unique_ptr<Server> server_;
  std::thread thread_;
};

}  // namespace quiltmere::engine
