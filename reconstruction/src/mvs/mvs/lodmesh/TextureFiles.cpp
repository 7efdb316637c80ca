/*
 * Names and saves the images that belong to a node file.
 */
#include "mvs/lodmesh/TextureFiles.h"

#include "foundation/image/ImageFile.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"

namespace quiltmere::mvs {

Path TextureFileName(const Path& basePath, std::size_t index) {
  // The node file's extension is dropped and the index padded to four digits; index 12345 simply
  // takes five.
  return basePath.parent_path() /
         formatString("%s_%04d.jpg", basePath.stem().c_str(), static_cast<int>(index));
}

bool writeTextureFiles(const Path& nodeFile, const std::vector<RgbImage>& textures, int quality,
                       std::vector<Path>& saved) {
  // The folder is made even when there are no textures.
  if (!createParentDirectories(nodeFile)) {
    return fail("Create Dir:", nodeFile.parent_path(), " Failed!");
  }
  for (std::size_t i = 0; i < textures.size(); ++i) {
    const RgbImage& image = textures[i];
    const Path file = TextureFileName(nodeFile, i);
    if (!saveImage(file, image.bytes(), image.width(), image.height(), RgbImage::kChannels,
                   quality)) {
      return fail("Write Image: ", file, " Failed");
    }
    // Added after the save succeeded, so on a later failure `saved` still lists the finished
    // files.
    saved.push_back(file);
  }
  return true;
}

}  // namespace quiltmere::mvs
