#pragma once

#include <clocale>
#include <string>
#include <vector>

#include "foundation/platform/Path.h"

// What the process can learn about the computer and the user. An unknown value is empty.

namespace quiltmere {

std::wstring getEnvironmentValue(const std::wstring& name);
std::string getLocalHostName();
std::wstring getCurrentUserName();

/// The folder of the running executable, where the runtime files lie.
Path getModuleDirectory();

/// The folder for this user's settings and private copies. It is not made here.
Path getUserAppFolder();

/// Whether the user's locale is Chinese as written in the People's Republic.
bool hasSimplifiedChineseLocale();

/// A text that tells this installation of the operating system from all others.
std::string getInstallationId();

/// The model name of each processor socket.
std::vector<std::string> getProcessorModels();

/// Cryptographically strong random bytes. Throws `std::system_error` when there are none.
std::string getRandomBytes(std::size_t count);

/// Hands the memory that has been freed back to the operating system, where the allocator would
/// keep it for later: after a large passing structure, such as a document tree of millions of
/// nodes.
void returnFreedMemory();

/// While it lives, the C library formats and parses numbers on this thread by the "C" locale.
class ClassicLocaleScope {
 public:
  ClassicLocaleScope();
  ~ClassicLocaleScope();
  ClassicLocaleScope(const ClassicLocaleScope&) = delete;
  ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

 private:
  locale_t previous_;
};

}  // namespace quiltmere
