/*
 * Forks a child whose exit status carries the result of a function back to the parent, and runs
 * shell commands for their output.
 */
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include <omp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quiltmere::test {
namespace {

[[noreturn]] void runAsChild(const std::function<bool()>& body) noexcept {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent's OpenMP threads do not exist here, and a loop would wait for them for ever.
  omp_set_num_threads(1);
  const bool succeeded = body();
  // _exit runs no exit handlers copied from the parent and flushes nothing, so buffered output
  // goes out first.
  std::fflush(nullptr);
  _exit(succeeded ? EXIT_SUCCESS : EXIT_FAILURE);
}

}  // namespace

ChildProcess::ChildProcess(const std::function<bool()>& body) {
  // Text still buffered would be copied into the child and printed twice.
  std::fflush(nullptr);
  id_ = fork();
  if (id_ < 0) throw std::runtime_error("fork failed");
  if (id_ == 0) runAsChild(body);
}

bool ChildProcess::Succeeded() {
  int status = 0;
  // Zeroing the ID makes a second call give false, and Kill sends no signal once the child was
  // waited for.
  return id_ > 0 && waitpid(std::exchange(id_, 0), &status, 0) > 0 && status == 0;
}

void ChildProcess::Kill() {
  if (id_ > 0) kill(id_, SIGKILL);
  Succeeded();
}

std::string outputOf(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  for (int c = 0; (c = std::fgetc(pipe)) != EOF;) output += static_cast<char>(c);
  if (pclose(pipe) != 0) throw std::runtime_error(command + " failed: " + output);
  return output;
}

}  // namespace quiltmere::test
