#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "master/engine/EngineClock.h"

namespace quiltmere::master {

/// Anybody on the network can announce engines, so no table grows past this many.
constexpr std::size_t kMaxEngines = 4096;
/// A computer runs an engine or a few. More announcements from one address that no engine has
/// answered for wait, so that a flood of made-up engines from one computer cannot crowd out those
/// of the others, nor have the client knock at thousands of doors.
constexpr std::size_t kMaxEnginesPerComputer = 16;

struct EngineAnnouncement {
  /// The sender of the first datagram.
  std::string address;
  /// The engine's TCP port.
  std::uint16_t port;
  std::uint16_t kind;
  Ticks lastSeen;
  Ticks firstSeen;
  /// An engine answered a refresh with documents: it never makes room for a newcomer.
  bool answered = false;
  /// Its last refresh failed: it makes room for an announcement that waits.
  bool silent = false;
};

/// Listens, on a thread of its own, for the datagrams by which engines announce themselves.
class EngineDiscovery {
 public:
  static constexpr std::uint16_t kUsualPort = 25557;
  static constexpr char kMulticastGroup[] = "224.0.0.251";

  /// The datagram by which an engine that takes requests on `port` announces itself. The text,
  /// of which 33 bytes count, tells apart the engines of one port on different computers.
  static std::string Announcement(std::uint16_t port, std::string_view text);

  /// Port 0 takes a free one. Throws when the port cannot be bound. When the multicast group cannot
  /// be joined, it warns and listens for direct datagrams.
  EngineDiscovery(std::uint16_t port, EngineClock clock);
  ~EngineDiscovery();

  std::uint16_t GetPort() const;

  /// Tries again to join the multicast group, unless it has: the network may have come up since.
  void RetryJoin();

  /// In the order in which they were first heard. A stale announcement, one older than five
  /// seconds, is among them until another arrives.
  std::vector<EngineAnnouncement> GetAnnouncements() const;

  /// Forgets this engine's stale announcements, and tells whether it has a fresh one.
  bool ConfirmAnnounced(const std::string& address, std::uint16_t port);

  /// Tells how the last refresh of an announced engine went.
  void NoteRefresh(const std::string& address, std::uint16_t port, bool answered);

  /// Gives the room of announcements whose engines did not answer to those that wait for room and
  /// were heard more than once, first come first served: made-up ones are heard once, a real
  /// engine every second.
  void AdmitWaiting();

 private:
  class Listener;

  struct Waiting {
    EngineAnnouncement announcement;
    int heard = 1;
  };

  void HandleDatagram(std::string_view datagram, const std::string& sender);
  // These need the mutex held.
  /// Of the announcements that no engine has answered.
  std::size_t CountFrom(const std::string& sender) const;
  void Wait(const std::string& key, const EngineAnnouncement& announcement, Ticks now);

  EngineClock clock_;
  mutable std::mutex mutex_;
  /// By the engine's own text and its port.
  std::map<std::string, EngineAnnouncement> announcements_;
  /// Announcements from computers that had no room left, by key.
  std::map<std::string, Waiting> waiting_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace quiltmere::master
