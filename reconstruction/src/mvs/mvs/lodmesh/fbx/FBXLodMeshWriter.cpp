#include "mvs/lodmesh/fbx/FBXLodMeshWriter.h"

#include "foundation/text/Log.h"
#include "mvs/lodmesh/fbx/FbxPlugin.h"

namespace quiltmere::mvs {

const osgDB::ReaderWriter* FBXLodMeshWriter::Plugin() const {
  static const osg::ref_ptr<FbxPlugin> plugin = new FbxPlugin;
  return plugin;
}

std::string FBXLodMeshWriter::PluginOptions() const {
  const auto version = settings_.Option<std::string>("FBXVersion", "");
  std::string options = "Embedded FBX-ExportVersion " + (version.empty() ? "FBX201600" : version);
  logDebug("FBX Option:", options);
  return options;
}

}  // namespace quiltmere::mvs
