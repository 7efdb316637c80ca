#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "foundation/ThreadPool.h"
#include "master/engine/EngineInfo.h"

namespace quiltmere::master {

/// Brings engine records up to date, ten at a time. A refresh first delivers the record's commands
/// and then asks for its information. It has no time limit, so a silent engine holds one thread.
class EngineRequestClient {
 public:
  /// Gets the record as a refresh left it, on a worker thread, before its commands' callbacks run.
  using RefreshHandler = std::function<void(EngineInfo)>;

  EngineRequestClient(EngineClock clock, RefreshHandler onRefreshed);

  /// Whether a refresh of this engine is waiting or running.
  bool IsRefreshing(const std::string& identify) const;

  /// Refreshes a copy of `record`, which takes the pending commands with it. Does nothing while the
  /// engine is being refreshed.
  void ScheduleRefresh(EngineInfo& record);

 private:
  static constexpr std::size_t kThreadCount = 10;

  void RefreshEngine(EngineInfo record) const;

  EngineClock clock_;
  RefreshHandler onRefreshed_;
  mutable std::mutex mutex_;
  std::set<std::string> running_;
  /// Last, so that its threads end before the other members do.
  ThreadPool pool_{kThreadCount};
};

}  // namespace quiltmere::master
