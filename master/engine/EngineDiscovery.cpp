#include "master/engine/EngineDiscovery.h"

#include <algorithm>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "foundation/Containers.h"
#include "foundation/Guard.h"
#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/BinaryWriter.h"

namespace quiltmere::master {
namespace {

namespace asio = boost::asio;
using asio::ip::udp;

constexpr std::uint16_t kEngineKind = 2;
constexpr std::size_t kTextBytes = 33;
constexpr std::size_t kMaxDatagramBytes = 1024;
constexpr std::chrono::seconds kAnnouncementLifetime{5};
constexpr std::chrono::milliseconds kPauseAfterError{100};
/// Announcements that wait for room; those heard once go first when there are more.
constexpr std::size_t kMaxWaiting = 256;

bool isStale(const EngineAnnouncement& announcement, Ticks now) {
  return now - announcement.lastSeen > kAnnouncementLifetime;
}

}  // namespace

/// The socket and its thread. After construction, only that thread touches the socket.
class EngineDiscovery::Listener {
 public:
  Listener(EngineDiscovery& owner, std::uint16_t port) : owner_(owner) {
    socket_.open(udp::v4());
    socket_.set_option(udp::socket::reuse_address(true));
    socket_.bind({udp::v4(), port});
    port_ = socket_.local_endpoint().port();
    if (const auto error = Join()) {
      logWarning("Join the multicast group ", kMulticastGroup, " failed:", error.message());
    }
    StartReceive();
    thread_ = std::thread([this] { guarded([this] { context_.run(); }); });
  }

  ~Listener() {
    context_.stop();
    thread_.join();
  }

  std::uint16_t GetPort() const { return port_; }

  void RetryJoin() {
    asio::post(context_, [this] {
      if (!joined_) Join();
    });
  }

 private:
  boost::system::error_code Join() {
    boost::system::error_code error;
    socket_.set_option(asio::ip::multicast::join_group(asio::ip::make_address(kMulticastGroup)),
                       error);
    joined_ = !error;
    return error;
  }

  void StartReceive() {
    socket_.async_receive_from(asio::buffer(buffer_), sender_,
                               [this](boost::system::error_code error, std::size_t bytes) {
                                 HandleReceive(error, bytes);
                               });
  }

  void HandleReceive(boost::system::error_code error, std::size_t bytes) {
    if (error) {
      // An error that lasts must not turn into a busy loop.
      pause_.expires_after(kPauseAfterError);
      pause_.async_wait([this](boost::system::error_code) { StartReceive(); });
      return;
    }
    guarded([&] { owner_.HandleDatagram({buffer_, bytes}, sender_.address().to_string()); });
    StartReceive();
  }

  EngineDiscovery& owner_;
  asio::io_context context_;
  udp::socket socket_{context_};
  asio::steady_timer pause_{context_};
  std::uint16_t port_ = 0;
  bool joined_ = false;
  udp::endpoint sender_;
  char buffer_[kMaxDatagramBytes] = {};
  std::thread thread_;
};

EngineDiscovery::EngineDiscovery(std::uint16_t port, EngineClock clock)
    : clock_(std::move(clock)), listener_(std::make_unique<Listener>(*this, port)) {}

EngineDiscovery::~EngineDiscovery() = default;

std::uint16_t EngineDiscovery::GetPort() const { return listener_->GetPort(); }

void EngineDiscovery::RetryJoin() { listener_->RetryJoin(); }

std::vector<EngineAnnouncement> EngineDiscovery::GetAnnouncements() const {
  const std::lock_guard lock(mutex_);
  std::vector<EngineAnnouncement> announcements;
  announcements.reserve(announcements_.size());
  for (const auto& [key, announcement] : announcements_) announcements.push_back(announcement);
  std::stable_sort(announcements.begin(), announcements.end(),
                   [](const auto& a, const auto& b) { return a.firstSeen < b.firstSeen; });
  return announcements;
}

bool EngineDiscovery::ConfirmAnnounced(const std::string& address, std::uint16_t port) {
  const std::lock_guard lock(mutex_);
  const Ticks now = clock_();
  bool fresh = false;
  eraseIf(announcements_, [&](const EngineAnnouncement& announcement) {
    if (announcement.port != port || announcement.address != address) return false;
    fresh = fresh || !isStale(announcement, now);
    return isStale(announcement, now);
  });
  return fresh;
}

std::size_t EngineDiscovery::CountFrom(const std::string& sender) const {
  return std::count_if(announcements_.begin(), announcements_.end(), [&](const auto& entry) {
    return entry.second.address == sender && !entry.second.answered;
  });
}

void EngineDiscovery::NoteRefresh(const std::string& address, std::uint16_t port, bool answered) {
  const std::lock_guard lock(mutex_);
  for (auto& [key, announcement] : announcements_) {
    if (announcement.address != address || announcement.port != port) continue;
    announcement.answered = announcement.answered || answered;
    announcement.silent = !answered;
  }
}

void EngineDiscovery::Wait(const std::string& key, const EngineAnnouncement& announcement,
                           Ticks now) {
  if (const auto known = waiting_.find(key); known != waiting_.end()) {
    ++known->second.heard;
    known->second.announcement.lastSeen = now;
    return;
  }
  if (waiting_.size() >= kMaxWaiting) {
    // The latest of those heard once makes room; a real engine, heard every second, stays.
    auto latestHeardOnce = waiting_.end();
    for (auto entry = waiting_.begin(); entry != waiting_.end(); ++entry) {
      if (entry->second.heard == 1 &&
          (latestHeardOnce == waiting_.end() ||
           entry->second.announcement.firstSeen > latestHeardOnce->second.announcement.firstSeen))
        latestHeardOnce = entry;
    }
    if (latestHeardOnce == waiting_.end()) return;
    waiting_.erase(latestHeardOnce);
  }
  waiting_.emplace(key, Waiting{announcement});
}

void EngineDiscovery::AdmitWaiting() {
  const std::lock_guard lock(mutex_);
  const Ticks now = clock_();
  eraseIf(waiting_, [&](const Waiting& waiting) { return isStale(waiting.announcement, now); });
  std::vector<std::map<std::string, Waiting>::iterator> candidates;
  for (auto entry = waiting_.begin(); entry != waiting_.end(); ++entry) {
    if (entry->second.heard > 1) candidates.push_back(entry);
  }
  std::sort(candidates.begin(), candidates.end(), [](auto a, auto b) {
    return a->second.announcement.firstSeen < b->second.announcement.firstSeen;
  });
  for (const auto candidate : candidates) {
    const std::string& sender = candidate->second.announcement.address;
    const auto room = std::find_if(announcements_.begin(), announcements_.end(), [&](auto& entry) {
      return entry.second.address == sender && entry.second.silent && !entry.second.answered;
    });
    const bool full =
        CountFrom(sender) >= kMaxEnginesPerComputer || announcements_.size() >= kMaxEngines;
    if (full && room == announcements_.end()) continue;
    if (full) announcements_.erase(room);
    announcements_.emplace(candidate->first, candidate->second.announcement);
    waiting_.erase(candidate);
  }
}

std::string EngineDiscovery::Announcement(std::uint16_t port, std::string_view text) {
  BinaryWriter datagram;
  datagram.Write(port);
  datagram.Write(kEngineKind);
  datagram.WriteBytes(text.substr(0, kTextBytes));
  datagram.PadTo(sizeof port + sizeof kEngineKind + kTextBytes);
  return datagram.TakeBytes();
}

void EngineDiscovery::HandleDatagram(std::string_view datagram, const std::string& sender) {
  BinaryReader reader(datagram);
  const auto port = reader.Read<std::uint16_t>();
  const auto kind = reader.Read<std::uint16_t>();
  const std::string text = reader.ReadText(kTextBytes);
  if (!reader.Ok() || kind != kEngineKind) return;
  const std::string key = formatString("%s:%d", text.c_str(), port);

  const std::lock_guard lock(mutex_);
  const Ticks now = clock_();
  if (const auto known = announcements_.find(key); known != announcements_.end()) {
    known->second.lastSeen = now;
  } else if (announcements_.size() < kMaxEngines && CountFrom(sender) < kMaxEnginesPerComputer) {
    announcements_.emplace(key, EngineAnnouncement{sender, port, kind, now, now});
  } else {
    Wait(key, EngineAnnouncement{sender, port, kind, now, now}, now);
  }
  eraseIf(announcements_,
          [&](const EngineAnnouncement& announcement) { return isStale(announcement, now); });
}

}  // namespace quiltmere::master
