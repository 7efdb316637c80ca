#include "tests/master/engine/ScriptedEngine.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quiltmere::test {
namespace {

constexpr std::size_t kHeaderBytes = 30;

sockaddr_in addressOf(const char* text, std::uint16_t port) {
  return {AF_INET, htons(port), {inet_addr(text)}, {}};
}

std::uint32_t wordAt(const std::string& bytes, std::size_t offset) {
  std::uint32_t word = 0;
  std::memcpy(&word, &bytes[offset], sizeof word);
  return word;
}

bool receive(int connection, std::string& bytes, std::size_t count) {
  bytes.resize(bytes.size() + count);
  return count == 0 || recv(connection, &bytes[bytes.size() - count], count, MSG_WAITALL) ==
                           static_cast<ssize_t>(count);
}

}  // namespace

std::string ScriptedEngine::Reply(const std::string& payload, std::uint32_t result) {
  // Whatever the client should ignore is nonsense.
  std::string header(kHeaderBytes, '\x7F');
  const std::uint32_t totalLength = kHeaderBytes + payload.size();
  std::memcpy(&header[14], &totalLength, 4);
  std::memcpy(&header[18], &result, 4);
  return header + payload;
}

std::string ScriptedEngine::CommandData(const std::string& fields) {
  return Reply("<CommandData>" + fields + "</CommandData>");
}

ScriptedEngine::ScriptedEngine(std::string address)
    : address_(std::move(address)), listener_(socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in local = addressOf(address_.c_str(), 0);
  socklen_t size = sizeof local;
  auto* generic = reinterpret_cast<sockaddr*>(&local);
  if (bind(listener_, generic, size) || listen(listener_, 8) ||
      getsockname(listener_, generic, &size)) {
    throw std::runtime_error("cannot listen on loopback");
  }
  port_ = ntohs(local.sin_port);
  thread_ = std::thread([this] {
    for (int connection = 0; (connection = accept(listener_, nullptr, nullptr)) >= 0;) {
      Serve(connection);
      close(connection);
    }
  });
}

std::string ScriptedEngine::Announcement(std::uint16_t kind) const {
  const std::uint16_t fields[] = {port_, kind};
  return std::string(reinterpret_cast<const char*>(fields), sizeof fields) + std::string(33, 'e');
}

int ScriptedEngine::DatagramSocket(const char* from) {
  const int sender = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in source = addressOf(from, 0);
  if (bind(sender, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
    close(sender);
    throw std::runtime_error(std::string("cannot send from ") + from);
  }
  return sender;
}

void ScriptedEngine::SendDatagram(const std::string& datagram, const char* address,
                                  std::uint16_t port, const char* from) {
  const int sender = DatagramSocket(from);
  const sockaddr_in target = addressOf(address, port);
  sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target),
         sizeof target);
  close(sender);
}

void ScriptedEngine::Answer(std::uint32_t code, const std::string& reply) {
  const std::lock_guard lock(mutex_);
  replies_[code] = reply;
}

void ScriptedEngine::SetSilent(bool silent) {
  const std::lock_guard lock(mutex_);
  silent_ = silent;
  changed_.notify_all();
}

void ScriptedEngine::SetDelay(std::chrono::milliseconds delay) {
  const std::lock_guard lock(mutex_);
  delay_ = delay;
}

void ScriptedEngine::Die() {
  if (!thread_.joinable()) return;
  SetSilent(false);
  shutdown(listener_, SHUT_RDWR);
  thread_.join();
  close(listener_);
}

std::vector<ScriptedEngine::Message> ScriptedEngine::TakeMessages() {
  const std::lock_guard lock(mutex_);
  return std::exchange(messages_, {});
}

bool ScriptedEngine::IsHoldingAReply() const {
  const std::lock_guard lock(mutex_);
  return holding_;
}

void ScriptedEngine::Serve(int connection) {
  std::unique_lock lock(mutex_);
  messages_.push_back({0, ""});
  while (true) {
    lock.unlock();
    std::string bytes;
    if (!receive(connection, bytes, kHeaderBytes) || !receive(connection, bytes, wordAt(bytes, 2)))
      return;
    const std::uint32_t code = wordAt(bytes, 10);

    lock.lock();
    messages_.push_back({code, bytes});
    holding_ = true;
    changed_.wait(lock, [this] { return !silent_; });
    holding_ = false;
    if (delay_.count() > 0) {
      lock.unlock();
      std::this_thread::sleep_for(delay_);
      lock.lock();
    }
    const std::string reply = replies_.count(code) ? replies_[code] : CommandData("");
    if (reply == kClose) return;
    if (reply == kHangUp) {
      const linger reset{1, 0};
      setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      return;
    }
    send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
  }
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + patience;
  while (!condition()) {
    if (steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

}  // namespace quiltmere::test
