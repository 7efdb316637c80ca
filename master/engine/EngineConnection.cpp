#include "master/engine/EngineConnection.h"

#include <algorithm>

#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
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

constexpr std::int32_t kHeaderBytes = kMessageHeaderBytes;
constexpr std::uint16_t kHeaderTag = 24;
constexpr std::uint16_t kHighestEngineKind = 2;
constexpr std::size_t kTotalLengthOffset = 14;

using Clock = std::chrono::steady_clock;

/// How soon a connection notices that it has been abandoned.
constexpr std::chrono::milliseconds kAbandonCheck{20};

/// The two fields of a reply's header that matter.
struct ReplyHeader {
  std::int32_t totalLength;
  std::uint32_t result;
};

ReplyHeader parseReplyHeader(std::string_view bytes) {
  BinaryReader reader(bytes.substr(kTotalLengthOffset));
  return {reader.Read<std::int32_t>(), reader.Read<std::uint32_t>()};
}

std::string BuildMessage(std::uint16_t engineKind, EngineCommandType code, std::string_view payload,
                         std::uint32_t result) {
  BinaryWriter message;
  message.Write(kHeaderTag);
  message.Write<std::uint32_t>(payload.size());
  message.Write<std::uint32_t>(std::min(engineKind, kHighestEngineKind));
  message.Write(code);
  message.Write<std::uint32_t>(kHeaderBytes + payload.size());
  message.Write(result);
  message.PadTo(kHeaderBytes);
  message.WriteBytes(payload);
  return message.TakeBytes();
}

}  // namespace

std::string BuildRequest(std::uint16_t engineKind, EngineCommandType code,
                         std::string_view payload) {
  return BuildMessage(engineKind, code, payload, 0);
}

std::string BuildReply(EngineCommandType code, std::string_view payload, bool handled) {
  return BuildMessage(kHighestEngineKind, code, payload, handled ? 0 : 1);
}

MessageHeader ParseMessageHeader(std::string_view header) {
  BinaryReader reader(header.substr(sizeof kHeaderTag));
  MessageHeader fields;
  fields.payloadLength = reader.Read<std::uint32_t>();
  reader.Read<std::uint32_t>();
  fields.code = static_cast<EngineCommandType>(reader.Read<std::int32_t>());
  return fields;
}

struct EngineConnection::Socket {
  struct Result {
    boost::system::error_code error;
    std::size_t bytes;
  };

  explicit Socket(const std::atomic<bool>* abandoned) : abandoned(abandoned) {}

  /// Runs one asynchronous operation to its end, or until the deadline or the connection is
  /// abandoned, when it closes the socket.
  template <class Start>
  Result RunUntil(Clock::time_point deadline, const Start& start) {
    Result result{asio::error::would_block, 0};
    context.restart();
    start([&result](boost::system::error_code error, std::size_t bytes) {
      result = {error, bytes};
    });
    while (result.error == asio::error::would_block && !IsAbandoned()) {
      const Clock::time_point now = Clock::now();
      if (now >= deadline) break;
      context.run_until(abandoned ? std::min(deadline, now + kAbandonCheck) : deadline);
    }
    if (result.error == asio::error::would_block) {
      Close();
      // Lets the aborted operation finish, so that nothing of it outlives this call.
      context.run();
      return {asio::error::timed_out, 0};
    }
    return result;
  }

  bool IsAbandoned() const { return abandoned && abandoned->load(); }

  void Close() {
    boost::system::error_code ignored;
    stream.close(ignored);
  }

  bool ReachesItself() const {
    boost::system::error_code localError;
    boost::system::error_code remoteError;
    const tcp::endpoint local = stream.local_endpoint(localError);
    const tcp::endpoint remote = stream.remote_endpoint(remoteError);
    return localError || remoteError || local == remote;
  }

  const std::atomic<bool>* abandoned;
  asio::io_context context;
  tcp::socket stream{context};
};

EngineConnection::EngineConnection(const EngineDeadlines& deadlines,
                                   const std::atomic<bool>* abandoned)
    : deadlines_(deadlines), socket_(std::make_unique<Socket>(abandoned)) {}

EngineConnection::~EngineConnection() = default;

EngineConnection::Outcome EngineConnection::Open(const std::string& address, std::uint16_t port) {
  boost::system::error_code error;
  const auto endpoints =
      tcp::resolver(socket_->context).resolve(tcp::v4(), address, std::to_string(port), error);
  if (error) return Outcome::Unresolved;
  error = socket_
              ->RunUntil(Clock::now() + deadlines_.connect,
                         [&](auto done) {
                           asio::async_connect(socket_->stream, endpoints,
                                               [done](boost::system::error_code error,
                                                      const tcp::endpoint&) { done(error, 0); });
                         })
              .error;
  // Were it taken for an engine, our own requests would come back as its replies.
  if (error || socket_->ReachesItself()) {
    socket_->Close();
    return Outcome::Refused;
  }
  exchangeEnds_ = Clock::now() + deadlines_.exchange;
  return Outcome::Connected;
}

bool EngineConnection::Send(std::string_view message) {
  const auto write = [&](auto done) {
    asio::async_write(socket_->stream, asio::buffer(message), done);
  };
  return !socket_->RunUntil(exchangeEnds_, write).error;
}

std::optional<EngineReply> EngineConnection::ReceiveReply() {
  const auto readInto = [&](char* bytes, std::size_t count) {
    return socket_->RunUntil(exchangeEnds_, [&](auto done) {
      asio::async_read(socket_->stream, asio::buffer(bytes, count), done);
    });
  };
  char header[kHeaderBytes];
  if (readInto(header, kHeaderBytes).error) return std::nullopt;
  const ReplyHeader fields = parseReplyHeader({header, kHeaderBytes});
  if (fields.totalLength > kMaxReplyBytes) {
    // What follows would be taken for the next reply.
    socket_->Close();
    return std::nullopt;
  }

  EngineReply reply{fields.result == 0, {}};
  reply.payload.resize(std::max(fields.totalLength, kHeaderBytes) - kHeaderBytes);
  const auto [error, bytes] = readInto(reply.payload.data(), reply.payload.size());
  if (error && error != asio::error::eof) return std::nullopt;
  reply.payload.resize(bytes);
  return reply;
}

}  // namespace quiltmere::master
