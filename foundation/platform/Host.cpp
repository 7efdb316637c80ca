/*
 * Asks the environment, the account database, /proc and the C library about the computer and its
 * user. Variables are read through firstVariable; where they say nothing, accountField supplies
 * the home folder and the user name. The last functions do not ask but act, on the thread's locale
 * and on the allocator.
 */
#include "foundation/platform/Host.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <system_error>

#include <boost/filesystem/operations.hpp>
#include <malloc.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include "foundation/text/Text.h"

namespace quiltmere {
namespace {

constexpr char kUserFolderName[] = "quiltmere";

/// The value of the first of these variables that is not empty.
std::string firstVariable(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

// The record's texts lie in buffer, so the chosen one is copied into a string before the buffer
// goes. Without a record the result is empty.
std::string accountField(char* passwd::*field) {
  passwd account{};
  passwd* found = nullptr;
  char buffer[16384];
  getpwuid_r(getuid(), &account, buffer, sizeof buffer, &found);
  return found ? found->*field : "";
}

// The first variable that is set decides, and an empty one counts as unset. With HOME=/home/a
// alone the result is /home/a/.local/share.
Path userDataFolder() {
  if (Path folder = firstVariable({"LOCALAPPDATA"}); !folder.empty()) return folder;
  if (Path home = firstVariable({"HOMEPATH"}); !home.empty()) return home / "AppData/Local";
  if (Path folder = firstVariable({"XDG_DATA_HOME"}); !folder.empty()) return folder;
  const Path home = firstVariable({"HOME"});
  return (home.empty() ? accountField(&passwd::pw_dir) : home) / ".local/share";
}

}  // namespace

std::wstring getEnvironmentValue(const std::wstring& name) {
  return utf8ToWide(firstVariable({toUTF8(name).c_str()}), InvalidText::Replace);
}

std::string getLocalHostName() {
  // The extra byte stays zero, since gethostname need not terminate a name that it cuts.
  char name[HOST_NAME_MAX + 1] = {};
  return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

std::wstring getCurrentUserName() {
  const std::string name = firstVariable({"USERNAME", "USER"});
  return utf8ToWide(name.empty() ? accountField(&passwd::pw_name) : name);
}

Path getModuleDirectory() {
  // Worked out at the first call and kept for all later ones.
  static const Path folder = [] {
    boost::system::error_code ignored;
    return boost::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
  }();
  return folder;
}

Path getUserAppFolder() { return userDataFolder() / kUserFolderName; }

bool hasSimplifiedChineseLocale() {
  return startsWith(firstVariable({"LC_ALL", "LC_MESSAGES", "LANG"}), "zh_CN");
}

std::string getInstallationId() {
  std::string id;
  std::ifstream("/etc/machine-id") >> id;
  return id.empty() ? getLocalHostName() : id;
}

std::vector<std::string> getProcessorModels() {
  // By socket, so that the answer stays the same when cores are switched off.
  std::map<std::string, std::string> modelOfSocket;
  std::string model;
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);) {
    const std::string value = trimWhitespace(line.substr(line.find(':') + 1));
    if (startsWith(line, "model name")) model = value;
    // In /proc/cpuinfo a processor's model comes before its socket, so model already belongs to
    // this processor. Eight processors on one socket leave one entry.
    if (startsWith(line, "physical id")) modelOfSocket[value] = model;
  }
  std::vector<std::string> models;
  models.reserve(modelOfSocket.size());
  for (const auto& [socket, name] : modelOfSocket) models.push_back(name);
  // Without socket lines, the last model seen is the only answer.
  if (models.empty() && !model.empty()) models.push_back(model);
  return models;
}

std::string getRandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t filled = 0; filled < count;) {
    // getrandom may deliver fewer bytes than asked for, so the loop goes on behind those already
    // filled.
    const ssize_t got = TEMP_FAILURE_RETRY(getrandom(&bytes[filled], count - filled, 0));
    if (got < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
    filled += got;
  }
  return bytes;
}

ClassicLocaleScope::ClassicLocaleScope() {
  // Made once and never freed, since threads may be using it. Nested scopes must end on their own
  // thread, the inner one first.
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", nullptr);
  previous_ = uselocale(classic);
}

ClassicLocaleScope::~ClassicLocaleScope() { uselocale(previous_); }

void returnFreedMemory() { malloc_trim(0); }

}  // namespace quiltmere
