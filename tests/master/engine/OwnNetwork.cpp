#include "tests/master/engine/OwnNetwork.h"

#include <fstream>
#include <string>

#include <sched.h>
#include <unistd.h>

namespace quiltmere::test {
namespace {

bool writeFile(const char* file, const std::string& text) {
  return !!(std::ofstream(file) << text);
}

}  // namespace

bool enterOwnNetwork() {
  if (unshare(CLONE_NEWNET) == 0) return true;
  const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
  return unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 && writeFile("/proc/self/setgroups", "deny") &&
         writeFile("/proc/self/uid_map", "0 " + uid + " 1") &&
         writeFile("/proc/self/gid_map", "0 " + gid + " 1");
}

}  // namespace quiltmere::test
