#pragma once

#include <map>
#include <string>

#include "General/Common/RefPtr.h"
#include "foundation/platform/Path.h"

// What the tests of damaged input and of failing disks share.

namespace quiltmere::master {
class Project;
}

namespace quiltmere::test {

/// An empty project "site" in `folder`, which does not wait for locks.
RefPtr<master::Project> newProject(const Path& folder);

/// The files below a folder, to be put back before each try.
class FolderSnapshot {
 public:
  FolderSnapshot() = default;
  explicit FolderSnapshot(const Path& folder);

  bool Holds(const Path& file) const { return files_.count(file) > 0; }
  const std::string& BytesOf(const Path& file) const { return files_.at(file); }
  /// Removes everything else.
  void Restore() const;

 private:
  Path folder_;
  std::map<Path, std::string> files_;
};

/// A name made of letters, digits and '_', for a parameterised test.
std::string testNameOf(const std::string& name);

}  // namespace quiltmere::test
