/*
 * Finds the OpenSceneGraph plugin for the "osgb" extension in the library's global registry.
 */
#include "mvs/lodmesh/osgb/OSGLodMeshWriter.h"

#include <osgDB/Registry>

namespace quiltmere::mvs {

const osgDB::ReaderWriter* OSGLodMeshWriter::Plugin() const {
  return osgDB::Registry::instance()->getReaderWriterForExtension("osgb");
}

}  // namespace quiltmere::mvs
