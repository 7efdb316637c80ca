#include "mvs/lodmesh/collada/DAELodMeshWriter.h"

#include "mvs/lodmesh/collada/ColladaPlugin.h"

namespace quiltmere::mvs {

const osgDB::ReaderWriter* DAELodMeshWriter::Plugin() const {
  static const osg::ref_ptr<ColladaPlugin> plugin = new ColladaPlugin;
  return plugin;
}

}  // namespace quiltmere::mvs
