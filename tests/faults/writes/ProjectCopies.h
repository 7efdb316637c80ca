#pragma once

#include "master/project/Project.h"

namespace quiltmere::test {

/// Opens the project "site" of the folder without waiting for its lock; null when it cannot.
RefPtr<master::Project> openProject(const Path& folder);

/// Opens a fresh copy of the folder as it lies on the disk, so that a project open there keeps its
/// lock.
RefPtr<master::Project> openCopy(const Path& folder, const Path& copy);

}  // namespace quiltmere::test
