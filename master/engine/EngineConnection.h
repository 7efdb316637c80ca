#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quiltmere::master {

/// What a message asks of an engine. Each is one bit, so that an engine can list those it knows.
enum class EngineCommandType : std::int32_t {
  JobDir = 1,
  SetJobDir = 2,
  ComputerInfo = 4,
  EngineStatusInfo = 8,
  BaCap = 16,
  CacheDiskInfo = 64,
  CheckDisk = 128,
  SetEnginePause = 512,
  SetEngineResume = 1024,
};

struct EngineReply {
  bool handled = false;
  std::string payload;
};

/// A message on the wire: the 30-byte header, then the payload.
std::string BuildRequest(std::uint16_t engineKind, EngineCommandType code,
                         std::string_view payload);

// The engine's side of the wire.

constexpr std::size_t kMessageHeaderBytes = 30;

/// What an engine needs of a message's header: how much payload follows it, and what it asks.
struct MessageHeader {
  std::uint32_t payloadLength;
  EngineCommandType code;
};

/// Reads the header at the start of `header`, which holds at least `kMessageHeaderBytes`.
MessageHeader ParseMessageHeader(std::string_view header);

/// An engine's reply to a message of `code`; not handled, it tells the client that the engine did
/// not do what the message asked.
std::string BuildReply(EngineCommandType code, std::string_view payload, bool handled);

/// How long an engine may take. Anybody can announce an engine, and one that accepts a connection
/// and then answers slowly or never must cost a worker thread no more than these.
struct EngineDeadlines {
  std::chrono::milliseconds connect = std::chrono::seconds(3);
  /// For everything said on a connection once it is made: every message and the whole of its
  /// reply. An engine answers its few small documents in milliseconds.
  std::chrono::milliseconds exchange = std::chrono::seconds(3);
};

/// A TCP connection to an engine, which answers each message before it gets the next. A step that
/// misses the deadline fails and ends the connection, since a late reply would be taken for the
/// answer to the next message.
class EngineConnection {
 public:
  enum class Outcome { Connected, Unresolved, Refused };

  /// The most that an engine may claim to send in one reply, header included. The payloads that
  /// engines send are small documents of a few fields; parsed, each byte takes some hundred.
  static constexpr std::int32_t kMaxReplyBytes = 64 * 1024;

  /// Once `abandoned` is set, the step under way and every later one fail within a few tens of
  /// milliseconds.
  explicit EngineConnection(const EngineDeadlines& deadlines = {},
                            const std::atomic<bool>* abandoned = nullptr);
  ~EngineConnection();

  /// A connection that reaches back to its own socket, which an address on this computer can give
  /// when nothing listens on its port, counts as refused.
  Outcome Open(const std::string& address, std::uint16_t port);
  bool Send(std::string_view message);
  /// None when the reply cannot be read in time, or is too long, which also ends the connection.
  /// When the engine hangs up inside the payload, the reply holds what has arrived.
  std::optional<EngineReply> ReceiveReply();

 private:
  struct Socket;
  EngineDeadlines deadlines_;
  std::chrono::steady_clock::time_point exchangeEnds_;
  std::unique_ptr<Socket> socket_;
};

}  // namespace quiltmere::master
