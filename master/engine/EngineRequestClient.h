#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "foundation/ThreadPool.h"
#include "master/engine/EngineInfo.h"

namespace quiltmere::master {

/// Brings engine records up to date, ten at a time. A refresh first delivers the record's commands
/// and then asks for its information. Each step has a deadline, so an engine that keeps silent
/// holds a worker thread for a few seconds only.
class EngineRequestClient {
 public:
  /// Gets the record as a refresh left it, on a worker thread, before its commands' callbacks run.
  using RefreshHandler = std::function<void(EngineInfo)>;

  /// Refreshes that carry commands, or keep a listed engine listed, go before those of engines that
  /// have not answered yet, which may never answer.
  enum class Urgency { Later, Soon };

  EngineRequestClient(EngineClock clock, RefreshHandler onRefreshed,
                      const EngineDeadlines& deadlines = {});

  /// Whether a refresh of this engine is waiting or running.
  bool IsRefreshing(const std::string& identify) const;

  /// Refreshes a copy of `record`, which takes the pending commands with it. Does nothing while the
  /// engine is being refreshed.
  void ScheduleRefresh(EngineInfo& record, Urgency urgency = Urgency::Later);

 private:
  static constexpr std::size_t kThreadCount = 10;

  /// Takes the most urgent of the waiting records and refreshes it.
  void RefreshNext();
  void RefreshEngine(EngineInfo record) const;
  /// Writes the line that tells why a refresh of this engine failed, unless one about the engine
  /// went out less than a minute ago: a flood of announcements for ports with nothing behind them
  /// would otherwise fill the log.
  void Report(const std::string& identify, const std::string& line) const;

  EngineClock clock_;
  RefreshHandler onRefreshed_;
  EngineDeadlines deadlines_;
  mutable std::mutex mutex_;
  std::set<std::string> running_;
  std::deque<EngineInfo> soon_;
  std::deque<EngineInfo> later_;
  mutable std::mutex reportsMutex_;
  /// When the last line about each engine was written.
  mutable std::map<std::string, Ticks> reported_;
  /// Last, so that its threads end before the other members do.
  ThreadPool pool_{kThreadCount};
};

}  // namespace quiltmere::master
