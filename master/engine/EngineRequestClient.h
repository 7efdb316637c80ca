#pragma once

#include <atomic>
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
/// and then asks for its information. Each connection has a deadline, so an engine that keeps
/// silent or answers slowly holds a worker thread for a few seconds only.
///
/// Refreshes that carry commands go first. The others go to the engines whose last refresh began
/// longest ago, new engines first and the newest of them first, so that whatever the engines
/// before it do, and however many new peers came just before, a new one waits for no more than one
/// refresh to end.
class EngineRequestClient {
 public:
  /// Gets the record as a refresh left it, on a worker thread, before its commands' callbacks run.
  using RefreshHandler = std::function<void(EngineInfo)>;

  EngineRequestClient(EngineClock clock, RefreshHandler onRefreshed,
                      const EngineDeadlines& deadlines = {});
  /// Abandons the refreshes that are running, which then fail within a few tens of milliseconds,
  /// and drops those that wait.
  ~EngineRequestClient();

  /// Whether a refresh of this engine is waiting or running.
  bool IsRefreshing(const std::string& identify) const;

  /// Refreshes a copy of `record`, which takes the pending commands with it. Does nothing while the
  /// engine is being refreshed.
  void ScheduleRefresh(EngineInfo& record);
  /// Hands the commands of `carrier` to the refresh of its engine that waits, which then goes
  /// first. False when there is none waiting, or it has begun; the commands then stay.
  bool JoinWaitingRefresh(EngineInfo& carrier);

 private:
  static constexpr std::size_t kThreadCount = 10;

  /// Takes the first of the waiting records and refreshes it.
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
  std::deque<EngineInfo> commanded_;
  /// By the turn of their last refresh; a new engine's is below 0, and lower the later it came.
  std::multimap<std::int64_t, EngineInfo> waiting_;
  std::int64_t lastTurn_ = 0;
  std::int64_t newcomers_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex reportsMutex_;
  /// When the last line about each engine was written.
  mutable std::map<std::string, Ticks> reported_;
  /// Last, so that its threads end before the other members do.
  ThreadPool pool_{kThreadCount};
};

}  // namespace quiltmere::master
