#pragma once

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

/// A TCP connection to an engine, which answers each message before it gets the next. Every call
/// blocks for as long as the engine takes.
class EngineConnection {
 public:
  enum class Outcome { Connected, Unresolved, Refused };

  /// The most that an engine may claim to send in one reply.
  static constexpr std::int32_t kMaxReplyBytes = 16 * 1024 * 1024;

  EngineConnection();
  ~EngineConnection();

  Outcome Open(const std::string& address, std::uint16_t port);
  bool Send(std::string_view message);
  /// None when the reply cannot be read, or is too long, which also ends the connection. When the
  /// engine hangs up inside the payload, the reply holds what has arrived.
  std::optional<EngineReply> ReceiveReply();

 private:
  struct Socket;
  std::unique_ptr<Socket> socket_;
};

}  // namespace quiltmere::master
