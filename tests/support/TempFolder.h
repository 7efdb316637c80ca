#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace quiltmere::test {

/// Sets an environment variable (null unsets it) until the end of the scope.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const char* value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

/// An empty folder for one test, with a blank and a Chinese character in its name. While it lives,
/// the per-user folder is a fresh one too.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();

  const boost::filesystem::path& Path() const { return path_; }
  boost::filesystem::path operator/(const boost::filesystem::path& name) const {
    return path_ / name;
  }

 private:
  boost::filesystem::path root_;
  boost::filesystem::path path_;
  ScopedVariable userFolder_;
};

// File access that does not go through the code under test. Each throws on failure.

std::string readBytes(const boost::filesystem::path& file);
/// Makes the folder too.
void writeBytes(const boost::filesystem::path& file, std::string_view bytes);
/// The names of a folder's entries, sorted.
std::vector<std::string> namesIn(const boost::filesystem::path& folder);

}  // namespace quiltmere::test
