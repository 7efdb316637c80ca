#include "mvs/lodmesh/scenegraph/SceneFile.h"

#include <osgDB/Options>
#include <osgDB/ReaderWriter>

#include "foundation/platform/FileSystem.h"
#include "foundation/storage/OFStream.h"
#include "foundation/text/Log.h"

namespace quiltmere::mvs {

bool writeSceneFile(const osg::Node& scene, const Path& file, const osgDB::ReaderWriter& plugin,
                    const std::string& pluginOptions) {
  const osg::ref_ptr<osgDB::Options> options = new osgDB::Options(pluginOptions);
  // Here, not in the registry's list, which all threads and the host program share.
  options->setDatabasePath(absolutePath(file.parent_path()).string());
  options->setPluginStringData("WriteImageHint", "IncludeFile");
  options->setPluginStringData("OSGSoVersion", "91");
  options->setPluginStringData("TargetFileVersion", "100");

  // Through a stream of our own: a plugin that opens the file itself does not notice a full disk.
  OFStream stream(file);
  return (stream && plugin.writeNode(scene, stream, options).success() && stream.Close()) ||
         fail("write node failed:", file);
}

}  // namespace quiltmere::mvs
