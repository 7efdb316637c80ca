#include "job/ProjectLocation.h"

#include "foundation/platform/FileSystem.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "foundation/text/Text.h"
#include "foundation/text/TreeFields.h"

namespace quiltmere::job {
namespace {

template <class Fields, class Self>
void listFields(Fields fields, Self& location) {
  fields("Path", location.path);
  fields("SubPath", location.subPath);
}

}  // namespace

bool readTree(const Tree& node, ProjectLocation& location) {
  listFields(FieldReader(node), location);
  return true;
}

void writeTree(Tree& node, const ProjectLocation& location) {
  listFields(FieldWriter(node), location);
}

Path getJobFolder(const ProjectLocation& location) {
  return toForwardSlashes(location.path) / "Project" / "Intermediate" / "Job" /
         toForwardSlashes(location.subPath);
}

bool checkSubPath(const ProjectLocation& location) {
  return staysInsideFolder(location.subPath) ||
         fail("job sub-path leaves the job folder:", location.subPath);
}

bool checkStoredForm(const ProjectLocation& location) {
  for (const Path* folder : {&location.path, &location.subPath}) {
    if (trimWhitespace(folder->string()) != folder->string()) {
      return fail("job location has blanks at its ends:", *folder);
    }
  }
  return true;
}

bool prepareJobFolder(const ProjectLocation& location) {
  const Path folder = getJobFolder(location);
  const auto own = [&] {
    return reachesWithoutLink(toForwardSlashes(location.path), folder) ||
           fail("job folder is a link:", folder);
  };
  return checkSubPath(location) && own() && createDirectories(folder) && own();
}

}  // namespace quiltmere::job
