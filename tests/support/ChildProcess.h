#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

namespace quiltmere::test {

/// Runs a function in a forked process, which is killed if it outlives this object.
class ChildProcess {
 public:
  /// `body` tells whether it succeeded; test assertions inside it go unseen. Its parallel loops run
  /// on one thread.
  explicit ChildProcess(const std::function<bool()>& body);
  ~ChildProcess() { Kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Waits for the end; true when `body` gave true.
  bool Succeeded();
  /// Ends the process at once, with no chance to clean up.
  void Kill();
  /// The process's ID, until it has been waited for.
  pid_t Id() const { return id_; }

 private:
  pid_t id_;
};

/// What a shell command prints. Throws when the command fails.
std::string outputOf(const std::string& command);

}  // namespace quiltmere::test
