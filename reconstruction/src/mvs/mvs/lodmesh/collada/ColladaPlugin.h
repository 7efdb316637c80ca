#pragma once

#include <osgDB/ReaderWriter>

namespace quiltmere::mvs {

/// Saves a `NodeGraph` as COLLADA 1.4.1, in metres with z up. Debian's build of OpenSceneGraph's
/// own plugin reports success without writing a file.
///
/// It is kept out of the registry, where it would take over the extension for the host program too.
class ColladaPlugin : public osgDB::ReaderWriter {
 public:
  using ReaderWriter::writeNode;
  WriteResult writeNode(const osg::Node& root, std::ostream& out,
                        const Options* options) const override;
};

}  // namespace quiltmere::mvs
