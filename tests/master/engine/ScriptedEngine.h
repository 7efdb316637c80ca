#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quiltmere::test {

/// An engine on loopback, written with plain sockets and none of the library's code.
class ScriptedEngine {
 public:
  struct Message {
    std::uint32_t code;
    /// All of it, header included.
    std::string bytes;
  };

  /// A reply as it goes over the wire.
  static std::string Reply(const std::string& payload, std::uint32_t result = 0);
  static std::string CommandData(const std::string& fields);
  /// The reply that makes the engine reset the connection.
  static constexpr char kHangUp[] = "hang up";
  /// The reply that makes the engine close the connection without a word.
  static constexpr char kClose[] = "close";

  /// Listens on `address`, which is on loopback; announcements should come from there too.
  explicit ScriptedEngine(std::string address = "127.0.0.1");
  ~ScriptedEngine() { Die(); }

  const std::string& Address() const { return address_; }
  std::string Identify() const { return address_ + ":" + std::to_string(port_); }
  std::string Announcement(std::uint16_t kind = 2) const;
  /// A UDP socket bound to an address on loopback, to be closed by the caller.
  static int DatagramSocket(const char* from);
  /// Sends from an address on loopback.
  static void SendDatagram(const std::string& datagram, const char* address, std::uint16_t port,
                           const char* from = "127.0.0.1");

  /// Sets the reply to a code. Others get an empty "CommandData" document.
  void Answer(std::uint32_t code, const std::string& reply);
  /// While silent, the engine takes messages and holds its replies back.
  void SetSilent(bool silent);
  /// Holds each reply back for this long.
  void SetDelay(std::chrono::milliseconds delay);
  void Die();

  /// The messages so far, which are then forgotten. An accepted connection counts as one of code 0.
  std::vector<Message> TakeMessages();
  bool IsHoldingAReply() const;

 private:
  void Serve(int connection);

  std::string address_;
  int listener_;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint32_t, std::string> replies_;
  std::vector<Message> messages_;
  bool silent_ = false;
  std::chrono::milliseconds delay_{0};
  bool holding_ = false;
  std::thread thread_;
};

/// Polls until `condition` holds; false when it has not within `patience`.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds patience = std::chrono::seconds(20));

}  // namespace quiltmere::test
