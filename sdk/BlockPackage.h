#pragma once

#include "foundation/platform/Path.h"

// A block package (".at") is a header of five little-endian integers, and then the sections whose
// lengths it gives:
//
//   int32  zero
//   int32  length of an XML list of the reference systems that the block uses
//   int64  length of the block's enciphered document
//   int64  length of the block's result, "CR.bin"
//   int64  reserved, and not negative

namespace quiltmere {

namespace master {
class AeroTriangulation;
class Project;
}  // namespace master

/// Fills a new, unlisted block of a project from a package, and puts its result file in place.
/// False, with the project's groups and results untouched, when the package cannot be read whole or
/// the project does not accept the block's name.
bool unpackBlock(const Path& package, master::AeroTriangulation& block);

/// Lists an unpacked block, without the job and reconstructions of its former project, and copies
/// its photo groups into the project's.
void adoptBlock(master::Project& project, master::AeroTriangulation& block);

}  // namespace quiltmere
