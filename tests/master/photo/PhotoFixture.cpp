/*
 * Makes picture files with chosen metadata and turns XML text into trees for the photo tests. A
 * picture must exist on disk before Exiv2 can open it, so the pixels are saved first and the tags
 * are added in a second pass.
 */
#include "tests/master/photo/PhotoFixture.h"

#include <sstream>
#include <vector>

#include <boost/property_tree/xml_parser.hpp>
#include <exiv2/image.hpp>
#include <exiv2/properties.hpp>

#include "foundation/image/ImageFile.h"
#include "foundation/storage/FileUtilities.h"

namespace quiltmere::test {

void writePhotoFile(const Path& file, const Tags& tags, int width, int height) {
  const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  if (!createParentDirectories(file) || !saveImage(file, pixels.data(), width, height, 1, 90)) {
    throw std::runtime_error("cannot write " + file.string());
  }
  // Exiv2 rejects XMP keys with an unknown prefix. A test that uses another prefix has to register
  // it before calling this.
  Exiv2::XmpProperties::registerNs("http://www.dji.com/drone-dji/1.0/", "drone-dji");
  const auto photo = Exiv2::ImageFactory::open(file.string());
  for (const auto& [key, value] : tags) {
    if (key.rfind("Xmp.", 0) == 0) {
      photo->xmpData()[key] = value;
    } else {
      photo->exifData()["Exif." + key] = value;
    }
  }
  photo->writeMetadata();
}

Tree treeOf(const std::string& xml) {
  std::istringstream in(xml);
  Tree tree;
  // Trimming drops the blanks between indented elements, which would otherwise make equal
  // documents differ.
  boost::property_tree::read_xml(in, tree, boost::property_tree::xml_parser::trim_whitespace);
  return tree;
}

std::string keysOf(const Tree& node) {
  std::string keys;
  for (const auto& child : node) keys += (keys.empty() ? "" : " ") + child.first;
  return keys;
}

}  // namespace quiltmere::test
