#include "tests/master/photo/PhotoFixture.h"

#include <sstream>

#include <boost/property_tree/xml_parser.hpp>
#include <exiv2/image.hpp>

#include "foundation/image/ImageFile.h"
#include "foundation/storage/FileUtilities.h"

namespace quiltmere::test {

void writePhotoFile(const Path& file, const Tags& tags) {
  const std::uint8_t pixels[16 * 8] = {};
  if (!createParentDirectories(file) || !saveImage(file, pixels, 16, 8, 1, 90)) {
    throw std::runtime_error("cannot write " + file.string());
  }
  const auto photo = Exiv2::ImageFactory::open(file.string());
  for (const auto& [key, value] : tags) photo->exifData()["Exif." + key] = value;
  photo->writeMetadata();
}

Tree treeOf(const std::string& xml) {
  std::istringstream in(xml);
  Tree tree;
  boost::property_tree::read_xml(in, tree, boost::property_tree::xml_parser::trim_whitespace);
  return tree;
}

std::string keysOf(const Tree& node) {
  std::string keys;
  for (const auto& child : node) keys += (keys.empty() ? "" : " ") + child.first;
  return keys;
}

}  // namespace quiltmere::test
