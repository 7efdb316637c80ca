#include "master/engine/EngineInfo.h"

#include "foundation/text/Text.h"

namespace quiltmere::master {
namespace {

constexpr std::chrono::seconds kLifetime{61};

EngineCommandType oppositeOf(EngineCommandType code) {
  if (code == EngineCommandType::SetEnginePause) return EngineCommandType::SetEngineResume;
  if (code == EngineCommandType::SetEngineResume) return EngineCommandType::SetEnginePause;
  return code;
}

}  // namespace

EngineInfo::EngineInfo(std::string ip, std::uint16_t port, std::uint16_t kind)
    : ip(std::move(ip)), port(port), kind(kind), identify(MakeIdentify(this->ip, port)) {
  computer.Version = kCommandDataVersion;
}

std::string EngineInfo::MakeIdentify(const std::string& ip, std::uint16_t port) {
  return concat(ip, ':', port);
}

void EngineInfo::AddCommand(EngineCommandType code, std::string payload, CommandCallback callback) {
  if (auto replaced = pendingCommands.extract(oppositeOf(code))) {
    pendingCommands[code] = std::move(replaced.mapped());
  }
  PendingCommand& command = pendingCommands[code];
  command.payload = std::move(payload);
  command.callbacks.push_back(std::move(callback));
}

bool EngineInfo::Supports(EngineCommandType code) const {
  return (computer.CommandTypeMask & static_cast<std::int32_t>(code)) != 0;
}

bool EngineInfo::IsExpired(Ticks now) const { return now - lastRefresh >= kLifetime; }

}  // namespace quiltmere::master
