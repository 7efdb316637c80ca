/*
 * Builds the small project that tests start from, and keeps a folder's files in memory so that
 * they can be written back after a test has changed them.
 */
#include "tests/faults/FaultSupport.h"

#include <cctype>

#include <boost/filesystem/operations.hpp>

#include "master/project/Project.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::test {

RefPtr<master::Project> newProject(const Path& folder) {
  RefPtr<master::Project> project = master::Project::Create();
  project->SetLockTimeout(Timeout::zero());
  project->SetName(L"site");
  project->SetProjectDir(folder);
  return project;
}

FolderSnapshot::FolderSnapshot(const Path& folder) : folder_(folder) {
  for (const auto& entry : boost::filesystem::recursive_directory_iterator(folder_)) {
    // Folders themselves are not recorded, so an empty one does not come back on restoring.
    if (entry.status().type() == boost::filesystem::regular_file)
      files_[entry.path()] = readBytes(entry.path());
  }
}

void FolderSnapshot::Restore() const {
  for (const auto& entry : boost::filesystem::directory_iterator(folder_))
    boost::filesystem::remove_all(entry.path());
  for (const auto& [file, bytes] : files_) writeBytes(file, bytes);
}

std::string testNameOf(const std::string& name) {
  std::string testName;
  // The cast matters: isalnum is undefined for negative values, which a plain char outside ASCII
  // may have.
  for (const char c : name) testName += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return testName;
}

}  // namespace quiltmere::test
