#pragma once

#include <string>

#include "foundation/platform/Path.h"

namespace osg {
class Node;
}
namespace osgDB {
class ReaderWriter;
}

namespace quiltmere::mvs {

/// Writes a scene through a plugin, with its images included, in a version that is old enough for
/// the viewers in use. The folder must exist. False, with an ERROR line, unless every byte has
/// reached the file.
bool writeSceneFile(const osg::Node& scene, const Path& file, const osgDB::ReaderWriter& plugin,
                    const std::string& pluginOptions = {});

}  // namespace quiltmere::mvs
