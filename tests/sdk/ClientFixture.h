#pragma once

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <quiltmereSDK/quiltmereSDK.h>

#include "tests/sdk/PackageBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::test {

using namespace quiltmereSDK;
namespace fs = boost::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

/// Takes a new handle into a pointer.
template <class T>
SmartPtr<T> hold(T* handle) {
  return handle;
}

std::wstring wide(const fs::path& path);
/// The path of one of the programs beside the test.
std::string programPath(const std::string& name);

/// A new project with a folder and a queue, not yet saved.
class ClientFixture : public testing::Test {
 protected:
  /// Of the survey that Outsider.cpp tells of.
  static constexpr int kPhotoCount = 24;
  static constexpr std::size_t kTrackCount = 2000;

  ClientFixture();
  ~ClientFixture() override;

  /// Runs a command of Outsider.cpp, and gives what it printed.
  static std::string Outsider(const std::string& command, const fs::path& argument);
  /// Runs a command of client/main.cpp, and gives what it printed.
  static std::string Client(const std::string& command, const fs::path& argument);
  /// Closes the project, and gives what a client in another process finds in it.
  std::string ShowInNewProcess();

  /// Gives the project the survey's photos, and makes the block "Block" of them.
  SmartPtr<AeroTriangulation> MakeBlock();
  /// Replaces `project` by what is on disk.
  void Reopen();
  /// A block package from the sections that the command "block" has written into `input`.
  std::string Package(const std::string& document = "document") const;

  fs::path ProjectFile() const { return projectDir / "Survey.prj"; }
  fs::path ResultFile(const std::string& block) const {
    return projectDir / "Project/Result/AeroTriangulation" / block / "CR.bin";
  }

  const TempFolder folder;
  const fs::path input = folder / "input";
  const fs::path projectDir = folder / "project";
  const fs::path queue = folder / "queue";
  LogCapture log;
  SmartPtr<Project> project = Project::Create();
};

}  // namespace quiltmere::test
