/*
 * Fills a settings struct that starts with its defaults from an XML file, so a file that lacks a
 * setting, or the whole root element, changes nothing there.
 */
#include "master/project/ATConfig.h"

#include "foundation/platform/Host.h"
#include "foundation/storage/TreeFile.h"

namespace quiltmere::master {

bool readATConfig(const Tree& node, ATConfig& config) {
  readTreeValue(node, "used", config.used);
  readTreeValue(node, "FeatureDescriber", config.featureDescriber);
  readTreeValue(node, "KeyPointNum", config.keyPointNum);
  readTreeValue(node, "DimenThreshold", config.dimenThreshold);
  return true;
}

ATConfig loadATConfig() {
  ATConfig config;
  Tree document;
  loadPropertyTree(getModuleDirectory() / "resources" / "ATConfig.xml", document, Storage::Plain);
  // The outcome of the load is not tested; `findChild` decides alone.
  if (const Tree* root = findChild(document, "ATConfig")) readATConfig(*root, config);
  return config;
}

}  // namespace quiltmere::master
