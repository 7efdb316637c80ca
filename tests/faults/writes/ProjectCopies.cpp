/*
 * Loads the project of a folder, in place or from a copy, and turns a failed load into null.
 */
#include "tests/faults/writes/ProjectCopies.h"

#include <boost/filesystem/operations.hpp>

#include "tests/faults/writes/FailingWrites.h"

namespace quiltmere::test {

RefPtr<master::Project> openProject(const Path& folder) {
  const RefPtr<master::Project> project = master::Project::Create();
  project->SetLockTimeout(Timeout::zero());
  std::wstring message;
  return project->Load(folder / "site.prj", message).Succeeded() ? project : nullptr;
}

RefPtr<master::Project> openCopy(const Path& folder, const Path& copy) {
  // Files left from an earlier copy would otherwise mix with the new ones.
  boost::filesystem::remove_all(copy);
  copyFolder(folder, copy);
  return openProject(copy);
}

}  // namespace quiltmere::test
