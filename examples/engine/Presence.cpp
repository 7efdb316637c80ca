#include "examples/engine/Presence.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <list>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "foundation/Guard.h"
#include "foundation/Identity.h"
#include "foundation/platform/Host.h"
#include "foundation/text/Encoding.h"
#include "master/engine/CommandData.h"
#include "master/engine/EngineConnection.h"
#include "master/engine/EngineDiscovery.h"

namespace quiltmere::engine {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using master::EngineCommandType;

constexpr std::chrono::seconds kAnnouncementPeriod{1};
/// A client that takes longer than this over one message, its reply included, loses its
/// connection, so that it holds no socket.
constexpr std::chrono::seconds kMessageDeadline{10};
/// Commands carry a few fields; nothing that the manager sends comes near this.
constexpr std::uint32_t kMaxPayloadBytes = 64 * 1024;
/// A payload is taken in pieces of this size, so that a header claims no memory by itself.
constexpr std::size_t kPayloadPiece = 4096;
/// Far more than the engine managers of a site hold; each takes one connection at a time. Beyond
/// this, the connection that has waited longest for a message is closed for a new one.
constexpr std::size_t kMostConnections = 64;
/// A manager sends some five messages a second; a client that sends more is answered no faster.
constexpr int kMostMessagesPerSecond = 20;
/// Out of sockets: wait a little before accepting again, rather than spinning.
constexpr std::chrono::milliseconds kAcceptPause{100};
constexpr char kProduct[] = "quiltmere-engine";

constexpr std::int32_t kUnderstood =
    static_cast<std::int32_t>(EngineCommandType::JobDir) |
    static_cast<std::int32_t>(EngineCommandType::SetJobDir) |
    static_cast<std::int32_t>(EngineCommandType::ComputerInfo) |
    static_cast<std::int32_t>(EngineCommandType::EngineStatusInfo) |
    static_cast<std::int32_t>(EngineCommandType::BaCap) |
    static_cast<std::int32_t>(EngineCommandType::CacheDiskInfo) |
    static_cast<std::int32_t>(EngineCommandType::CheckDisk) |
    static_cast<std::int32_t>(EngineCommandType::SetEnginePause) |
    static_cast<std::int32_t>(EngineCommandType::SetEngineResume);

struct Answer {
  std::string payload;
  bool handled = true;
};

}  // namespace

std::vector<job::TaskType> EngineState::GetKinds() const {
  const std::lock_guard lock(mutex_);
  return kinds_;
}

void EngineState::SetKinds(std::vector<job::TaskType> kinds) {
  const std::lock_guard lock(mutex_);
  kinds_ = std::move(kinds);
}

std::wstring EngineState::GetProject() const {
  const std::lock_guard lock(mutex_);
  return project_;
}

void EngineState::SetProject(std::wstring project) {
  const std::lock_guard lock(mutex_);
  project_ = std::move(project);
}

class Presence::Server {
 public:
  Server(const Identity& identity, EngineState& state)
      : identity_(identity),
        state_(state),
        datagram_(master::EngineDiscovery::Announcement(identity.port, getMachineID())),
        announcer_(io_, udp::v4()),
        timer_(io_),
        acceptor_(io_, {tcp::v4(), identity.port}) {
    Announce();
    Accept();
  }

  void Run() {
    guarded([&] {
      io_.run();
      return true;
    });
  }

  void Stop() { io_.stop(); }

 private:
  class Session;

  void Announce() {
    // A computer without a route for multicast still reaches the clients on itself.
    for (const char* address : {master::EngineDiscovery::kMulticastGroup, "127.0.0.1"}) {
      boost::system::error_code ignored;
      const udp::endpoint target(asio::ip::make_address(address, ignored),
                                 master::EngineDiscovery::kUsualPort);
      announcer_.send_to(asio::buffer(datagram_), target, 0, ignored);
    }
    timer_.expires_after(kAnnouncementPeriod);
    timer_.async_wait([this](const boost::system::error_code& error) {
      if (!error) Announce();
    });
  }

  void Accept();
  /// Makes room for one more connection, closing the one that has waited longest for a message,
  /// or else the oldest.
  void MakeRoom();

  Answer AnswerTo(EngineCommandType code, const std::string& payload) {
    switch (code) {
      case EngineCommandType::ComputerInfo:
        return {master::WriteComputerInfo(Computer())};
      case EngineCommandType::JobDir:
        return {master::WriteJobDir({identity_.queueFolder, identity_.lockType})};
      case EngineCommandType::EngineStatusInfo:
        return {master::WriteEngineStatus(Status())};
      case EngineCommandType::CacheDiskInfo:
        return {master::WriteCacheDisk({})};
      case EngineCommandType::SetEnginePause:
      case EngineCommandType::SetEngineResume:
        state_.SetPaused(code == EngineCommandType::SetEnginePause);
        return {};
      case EngineCommandType::BaCap: {
        master::CapabilityData capabilities;
        if (!master::ReadCapability(payload, capabilities)) return {{}, false};
        state_.SetKinds(capabilities.Capabilities);
        return {};
      }
      case EngineCommandType::SetJobDir: {
        // Only the queue of its arguments, which it is given again.
        master::JobDirData folder;
        return {{},
                master::ReadJobDirReply(payload, folder) && folder.JobDir == identity_.queueFolder};
      }
      default:
        return {{}, false};
    }
  }

  quiltmereSDK::ComputerInfo Computer() const {
    quiltmereSDK::ComputerInfo computer;
    computer.Version = master::kCommandDataVersion;
    computer.HostName = utf8ToWide(getLocalHostName());
    computer.Product = utf8ToWide(kProduct);
    computer.MachineID = getMachineID();
    computer.Capabilities = state_.GetKinds();
    computer.JobDir = identity_.queueFolder;
    computer.LockType = static_cast<std::int32_t>(identity_.lockType);
    computer.CommandTypeMask = kUnderstood;
    return computer;
  }

  master::EngineStatusData Status() const {
    master::EngineStatusData status;
    status.ProjectName = state_.GetProject();
    status.EngineStatus = status.ProjectName.empty() ? quiltmereSDK::EngineStatus::Idle
                                                     : quiltmereSDK::EngineStatus::Busy;
    return status;
  }

  Identity identity_;
  EngineState& state_;
  std::string datagram_;
  asio::io_context io_;
  udp::socket announcer_;
  asio::steady_timer timer_;
  tcp::acceptor acceptor_;
  asio::steady_timer acceptPause_{io_};
  /// Oldest first.
  std::list<std::weak_ptr<Session>> sessions_;
};

/// One client's connection: a message, its answer, the next message, until the client closes it,
/// falls silent, or reads no answers.
class Presence::Server::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Server& server, tcp::socket socket)
      : server_(server),
        socket_(std::move(socket)),
        deadline_(socket_.get_executor()),
        pause_(socket_.get_executor()) {}

  /// Whether the connection waits for the client's next message.
  bool IsWaiting() const { return waiting_; }

  void ReadMessage() {
    waiting_ = true;
    deadline_.expires_after(kMessageDeadline);
    deadline_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
      if (!error) self->Close();
    });
    asio::async_read(
        socket_, asio::buffer(header_),
        [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
          self->waiting_ = false;
          if (error) return self->Close();
          self->ReadPayload();
        });
  }

  void Close() {
    deadline_.cancel();
    pause_.cancel();
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

 private:
  void ReadPayload() {
    const master::MessageHeader header =
        master::ParseMessageHeader({header_.data(), header_.size()});
    if (header.payloadLength > kMaxPayloadBytes) return Close();
    payload_.clear();
    ReadPiece(header.code, header.payloadLength);
  }

  void ReadPiece(EngineCommandType code, std::size_t remaining) {
    if (remaining == 0) return Reply(code);
    asio::async_read(socket_, asio::buffer(piece_.data(), std::min(remaining, piece_.size())),
                     [self = shared_from_this(), code, remaining](
                         const boost::system::error_code& error, std::size_t received) {
                       if (error) return self->Close();
                       self->payload_.append(self->piece_.data(), received);
                       self->ReadPiece(code, remaining - received);
                     });
  }

  void Reply(EngineCommandType code) {
    const Answer answer = server_.AnswerTo(code, payload_);
    reply_ = master::BuildReply(code, answer.payload, answer.handled);
    asio::async_write(
        socket_, asio::buffer(reply_),
        [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
          self->deadline_.cancel();
          if (error) return self->Close();
          self->Next();
        });
  }

  void Next() {
    const auto now = std::chrono::steady_clock::now();
    if (now - secondStart_ >= std::chrono::seconds(1)) {
      secondStart_ = now;
      messagesThisSecond_ = 0;
    }
    if (++messagesThisSecond_ < kMostMessagesPerSecond) return ReadMessage();
    pause_.expires_at(secondStart_ + std::chrono::seconds(1));
    pause_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
      if (!error) self->ReadMessage();
    });
  }

  Server& server_;
  tcp::socket socket_;
  asio::steady_timer deadline_;
  asio::steady_timer pause_;
  bool waiting_ = false;
  std::chrono::steady_clock::time_point secondStart_;
  int messagesThisSecond_ = 0;
  std::array<char, master::kMessageHeaderBytes> header_{};
  std::array<char, kPayloadPiece> piece_{};
  std::string payload_;
  std::string reply_;
};

void Presence::Server::Accept() {
  acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
    if (error == asio::error::operation_aborted) return;
    if (error) {
      // Out of sockets, most likely: free one, and try again a little later.
      MakeRoom();
      acceptPause_.expires_after(kAcceptPause);
      acceptPause_.async_wait([this](const boost::system::error_code& waited) {
        if (!waited) Accept();
      });
      return;
    }
    sessions_.remove_if([](const std::weak_ptr<Session>& session) { return session.expired(); });
    if (sessions_.size() >= kMostConnections) MakeRoom();
    const auto session = std::make_shared<Session>(*this, std::move(socket));
    sessions_.push_back(session);
    session->ReadMessage();
    Accept();
  });
}

void Presence::Server::MakeRoom() {
  sessions_.remove_if([](const std::weak_ptr<Session>& session) { return session.expired(); });
  if (sessions_.empty()) return;
  auto chosen = std::find_if(sessions_.begin(), sessions_.end(), [](const auto& session) {
    const auto open = session.lock();
    return open && open->IsWaiting();
  });
  if (chosen == sessions_.end()) chosen = sessions_.begin();
  if (const auto session = chosen->lock()) session->Close();
  sessions_.erase(chosen);
}

Presence::Presence(const Identity& identity, EngineState& state)
    : server_(std::make_unique<Server>(identity, state)), thread_([this] { server_->Run(); }) {}

Presence::~Presence() {
  server_->Stop();
  thread_.join();
}

}  // namespace quiltmere::engine
