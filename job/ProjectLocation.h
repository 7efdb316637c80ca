#pragma once

#include "foundation/text/TreeValues.h"

namespace quiltmere::job {

/// Where a job's project lies.
struct ProjectLocation {
  /// The project folder.
  Path path;
  /// The item that the job works for, as a folder below the project's job folder. May be empty.
  Path subPath;
};

bool readTree(const Tree& node, ProjectLocation& location);
void writeTree(Tree& node, const ProjectLocation& location);

/// The folder that holds the feedback and task-property files of the location's jobs.
Path getJobFolder(const ProjectLocation& location);

/// Whether the sub-path keeps those files inside the project's job folder. Logs when it does not.
bool checkSubPath(const ProjectLocation& location);

}  // namespace quiltmere::job
