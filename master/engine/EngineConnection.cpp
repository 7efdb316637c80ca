#include "master/engine/EngineConnection.h"

#include <algorithm>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/BinaryWriter.h"

namespace quiltmere::master {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

constexpr std::int32_t kHeaderBytes = 30;
constexpr std::uint16_t kHeaderTag = 24;
constexpr std::uint16_t kHighestEngineKind = 2;
constexpr std::size_t kTotalLengthOffset = 14;
constexpr std::size_t kReadBytes = 4096;

/// The two fields of a reply's header that matter.
struct ReplyHeader {
  std::int32_t totalLength;
  std::uint32_t result;
};

ReplyHeader parseReplyHeader(std::string_view bytes) {
  BinaryReader reader(bytes.substr(kTotalLengthOffset));
  return {reader.Read<std::int32_t>(), reader.Read<std::uint32_t>()};
}

}  // namespace

std::string BuildRequest(std::uint16_t engineKind, EngineCommandType code,
                         std::string_view payload) {
  BinaryWriter message;
  message.Write(kHeaderTag);
  message.Write<std::uint32_t>(payload.size());
  message.Write<std::uint32_t>(std::min(engineKind, kHighestEngineKind));
  message.Write(code);
  message.Write<std::uint32_t>(kHeaderBytes + payload.size());
  message.PadTo(kHeaderBytes);
  message.WriteBytes(payload);
  return message.TakeBytes();
}

struct EngineConnection::Socket {
  asio::io_context context;
  tcp::socket stream{context};
};

EngineConnection::EngineConnection() : socket_(std::make_unique<Socket>()) {}

EngineConnection::~EngineConnection() = default;

EngineConnection::Outcome EngineConnection::Open(const std::string& address, std::uint16_t port) {
  boost::system::error_code error;
  const auto endpoints =
      tcp::resolver(socket_->context).resolve(tcp::v4(), address, std::to_string(port), error);
  if (error) return Outcome::Unresolved;
  asio::connect(socket_->stream, endpoints, error);
  return error ? Outcome::Refused : Outcome::Connected;
}

bool EngineConnection::Send(std::string_view message) {
  boost::system::error_code error;
  asio::write(socket_->stream, asio::buffer(message), error);
  return !error;
}

std::optional<EngineReply> EngineConnection::ReceiveReply() {
  boost::system::error_code error;
  char buffer[kReadBytes];
  asio::read(socket_->stream, asio::buffer(buffer, kHeaderBytes), error);
  if (error) return std::nullopt;
  const ReplyHeader header = parseReplyHeader({buffer, kHeaderBytes});
  if (header.totalLength > kMaxReplyBytes) {
    // What follows would be taken for the next reply.
    socket_->stream.close(error);
    return std::nullopt;
  }

  EngineReply reply{header.result == 0, {}};
  const std::size_t payloadBytes = std::max(header.totalLength, kHeaderBytes) - kHeaderBytes;
  while (!error && reply.payload.size() < payloadBytes) {
    reply.payload.append(buffer, socket_->stream.read_some(asio::buffer(buffer), error));
  }
  if (error && error != asio::error::eof) return std::nullopt;
  return reply;
}

}  // namespace quiltmere::master
