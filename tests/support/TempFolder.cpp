/*
 * Gives a test a scratch folder and an environment that undo themselves, plus small file helpers.
 * A TempFolder keeps two sibling paths under one random root: the working folder, and the one
 * LOCALAPPDATA names until the ScopedVariable member puts the old value back.
 */
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <boost/filesystem/operations.hpp>

namespace quiltmere::test {
namespace {

namespace fs = boost::filesystem;

void setVariable(const std::string& name, const char* value) {
  if (value) {
    setenv(name.c_str(), value, 1);
  } else {
    unsetenv(name.c_str());
  }
}

}  // namespace

ScopedVariable::ScopedVariable(std::string name, const char* value) : name_(std::move(name)) {
  // Copied before the change, since setenv may invalidate the pointer from getenv. An empty value
  // is kept as an empty string, which the destructor can tell from an unset variable.
  if (const char* previous = std::getenv(name_.c_str())) previous_ = previous;
  setVariable(name_, value);
}

ScopedVariable::~ScopedVariable() { setVariable(name_, previous_ ? previous_->c_str() : nullptr); }

TempFolder::TempFolder()
    : root_(fs::temp_directory_path() / fs::unique_path("quiltmere-%%%%%%%%%%%%")),
      path_(root_ / "work 测"),
      userFolder_("LOCALAPPDATA", (root_ / "user 测").c_str()) {
  // Creates root_ on the way. The user folder is only named here, not created.
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  boost::system::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  fs::remove_all(root_, ignored);
}

std::string readBytes(const fs::path& file) {
  std::string bytes(fs::file_size(file), '\0');
  std::ifstream stream(file.string(), std::ios::binary);
  if (!stream.read(bytes.data(), bytes.size())) throw std::runtime_error("read " + file.string());
  return bytes;
}

void writeBytes(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream stream(file.string(), std::ios::binary);
  // Flushing inside the condition brings out errors that buffering would hide.
  if (!(stream << bytes << std::flush)) throw std::runtime_error("write " + file.string());
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quiltmere::test
