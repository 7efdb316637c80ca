#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "master/engine/CommandData.h"
#include "master/engine/EngineClock.h"
#include "master/engine/EngineConnection.h"

namespace quiltmere::master {

/// Learns, once and on a worker thread, whether a command succeeded.
using CommandCallback = std::function<void(bool succeeded)>;

/// Everything known about one engine, and the commands that wait to be sent to it.
struct EngineInfo {
  struct PendingCommand {
    std::string payload;
    std::vector<CommandCallback> callbacks;
  };

  EngineInfo(std::string ip, std::uint16_t port, std::uint16_t kind);

  /// "ip:port", the key of an engine everywhere.
  static std::string MakeIdentify(const std::string& ip, std::uint16_t port);

  /// A command replaces one of its own kind, and a pause and a resume replace each other. Those who
  /// waited for the replaced command now wait for this one.
  void AddCommand(EngineCommandType code, std::string payload, CommandCallback callback);

  bool Supports(EngineCommandType code) const;
  /// Whether the last successful refresh is too long ago for the engine to count as alive.
  bool IsExpired(Ticks now) const;

  std::string ip;
  std::uint16_t port;
  std::uint16_t kind;
  std::string identify;

  /// In the order in which they are sent.
  std::map<EngineCommandType, PendingCommand> pendingCommands;

  quiltmereSDK::ComputerInfo computer;
  JobDirData jobFolder;
  EngineStatusData status;
  CacheDiskData cacheFolder;

  /// False from a refresh that could not connect until one succeeds.
  bool responding = true;
  bool lastRefreshFailed = false;
  /// When the last successful refresh ended.
  Ticks lastRefresh{0};
  /// Where the last refresh of this engine stood among all refreshes, 0 before the first.
  std::uint64_t lastTurn = 0;
};

}  // namespace quiltmere::master
