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
/// Whether the location reads back from a job file as it is: every reader trims the texts of its
/// folders, which would then name another project, or another item. Logs when it does not.
bool checkStoredForm(const ProjectLocation& location);
/// Makes the job folder where it is missing, and whether it lies below the project folder
/// without passing through a link: anyone who may write the project's folder could otherwise send
/// the files anywhere. Logs when it does not.
bool prepareJobFolder(const ProjectLocation& location);

}  // namespace quiltmere::job
