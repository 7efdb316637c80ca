#pragma once

#include <osgDB/ReaderWriter>

namespace quiltmere::mvs {

/// Saves a `NodeGraph` as binary FBX 7.5, in metres with z up, and embeds the images that it finds
/// in the options' first database path. OpenSceneGraph's own plugin needs a proprietary library.
///
/// It is kept out of the registry, where it would take over the extension for the host program too.
class FbxPlugin : public osgDB::ReaderWriter {
 public:
  using ReaderWriter::writeNode;
  WriteResult writeNode(const osg::Node& root, std::ostream& out,
                        const Options* options) const override;
};

}  // namespace quiltmere::mvs
