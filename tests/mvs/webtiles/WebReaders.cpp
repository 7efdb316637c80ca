/*
 * Reads written web files back into LodFileContent: corners, links to other files and the spheres
 * given for those links. S3M is parsed here, with a Cursor that walks the unpacked payload and
 * throws at the first value that differs from the expected layout. The other formats go to a Node
 * script, which gets the list of files in one run and answers with a JSON report that NodeReaders
 * keeps by path. Problems in that report become test failures when the file is read.
 */
#include "tests/mvs/webtiles/WebReaders.h"

#include <cstring>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <zlib.h>

#include "tests/support/NodeScripts.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::test {
namespace {

void require(bool condition, const std::string& problem) {
  if (!condition) throw std::runtime_error(problem);
}

rapidjson::Document parseJson(const std::string& text) {
  rapidjson::Document document;
  require(!document.Parse(text.c_str()).HasParseError(), "not JSON: " + text.substr(0, 200));
  return document;
}

Eigen::Vector3d vectorOf(const rapidjson::Value& array, rapidjson::SizeType first = 0) {
  return {array[first].GetDouble(), array[first + 1].GetDouble(), array[first + 2].GetDouble()};
}

/// Reads little-endian values and checks every count against what is left.
class Cursor {
 public:
  explicit Cursor(std::string bytes) : bytes_(std::move(bytes)) {}

  template <class T>
  T Get() {
    T value;
    // Copied rather than cast, since a value may start at an address that does not suit its type.
    std::memcpy(&value, Take(sizeof value).data(), sizeof value);
    return value;
  }
  template <class T>
  void Expect(T expected, const char* what) {
    require(Get<T>() == expected, std::string("unexpected ") + what);
  }
  std::string Take(std::size_t count) {
    // The subtraction cannot wrap, because at_ never passes the end; adding count to at_ could.
    require(count <= bytes_.size() - at_, "too short");
    at_ += count;
    return bytes_.substr(at_ - count, count);
  }
  std::string String() { return Take(Get<std::uint32_t>()); }
  // Alignment counts from the start of the payload, not of a section, and the skipped bytes must
  // be zero.
  void Pad() {
    while (at_ % 4 != 0) Expect<std::uint8_t>(0, "padding");
  }
  template <class T>
  std::vector<T> Array(std::size_t count) {
    std::vector<T> values(count);
    if (count) std::memcpy(values.data(), Take(count * sizeof(T)).data(), count * sizeof(T));
    return values;
  }
  std::size_t At() const { return at_; }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

std::string inflate(const Path& file) {
  Cursor header(readBytes(file));
  header.Expect(1.0F, "version");
  const std::string compressed = header.String();
  require(header.AtEnd(), "bytes after the payload");
  // uncompress needs its space beforehand: 1000 compressed bytes get 64000 + 4096 = 68096. A
  // payload that needs more fails the check below. length goes in as the space and comes out as
  // the real size.
  std::string payload(64 * compressed.size() + 4096, '\0');
  uLongf length = payload.size();
  require(uncompress(reinterpret_cast<Bytef*>(payload.data()), &length,
                     reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) == Z_OK,
          "not zlib");
  payload.resize(length);
  return payload;
}

/// Checks that a section's size field counts what follows it.
template <class Body>
void section(Cursor& in, Body body, std::size_t uncounted = 0) {
  const std::uint32_t size = in.Get<std::uint32_t>();
  const std::size_t start = in.At();
  body();
  // uncounted is for bytes that the body reads but the size leaves out: with 104 read and 4
  // uncounted, the field must say 100.
  require(in.At() - start - uncounted == size, "wrong section size");
}

void readGeometry(Cursor& in, S3mbFile& file) {
  const std::string name = in.String();
  in.Pad();
  in.Expect<std::uint32_t>(1, "vertex block");
  const auto attribute = [&](std::uint16_t components) {
    const std::uint32_t count = in.Get<std::uint32_t>();
    // An empty attribute is its count alone, with no component number or filler after it.
    if (count == 0) return std::vector<float>();
    in.Expect(components, "components");
    in.Expect<std::uint16_t>(0, "attribute filler");
    return in.Array<float>(count * components);
  };
  const std::vector<float> positions = attribute(3);
  const std::vector<float> normals = attribute(3);
  require(normals.empty() || normals.size() == positions.size(), "normal count");
  in.Expect<std::uint64_t>(0, "colours");
  const std::uint16_t sets = in.Get<std::uint16_t>();
  in.Expect<std::uint16_t>(0, "set filler");
  // There are two coordinates where a position has three: 4 vertices give 8 * 3 == 12 * 2.
  if (sets == 1) require(attribute(2).size() * 3 == positions.size() * 2, "texture coordinates");
  in.Expect<std::uint32_t>(0, "end of vertices");

  in.Expect<std::uint32_t>(1, "index block");
  const std::uint32_t count = in.Get<std::uint32_t>();
  const bool wide = in.Get<std::uint8_t>();
  // The width follows from the number of indices, not of vertices: 65535 indices are stored in 16
  // bits, 65538 in 32.
  require(wide == (count >= 65536), "index width");
  in.Expect<std::uint8_t>(1, "index flag");
  in.Expect<std::uint8_t>(4, "triangles");
  in.Expect<std::uint8_t>(0, "index filler");
  std::vector<std::uint32_t> indices;
  if (wide) {
    indices = in.Array<std::uint32_t>(count);
  } else {
    for (const std::uint16_t index : in.Array<std::uint16_t>(count)) indices.push_back(index);
    // An odd number of 16-bit indices ends in the middle of a 4-byte word, which two zero bytes
    // fill.
    if (count % 2) in.Expect<std::uint16_t>(0, "index padding");
  }
  in.Expect<std::uint32_t>(1, "end of indices");
  file.materialOf[name] = in.String();
  in.Pad();
  require(count % 3 == 0, "not triangles");
  // Makes the entry even when there are no indices, so that readS3m finds each geometry of the
  // file with at().
  auto& corners = file.corners[name];
  for (const std::uint32_t index : indices) {
    require(3 * index + 2 < positions.size(), "index out of range");
    // Shared vertices are written out again for each use, which leaves three corners in a row for
    // each triangle.
    corners.emplace_back(positions[3 * index], positions[3 * index + 1], positions[3 * index + 2]);
  }
}

std::vector<Path> filesBelow(const Path& folder) {
  std::vector<Path> files;
  for (const auto& entry : boost::filesystem::recursive_directory_iterator(folder)) {
    if (boost::filesystem::is_regular_file(entry.path())) files.push_back(entry.path());
  }
  return files;
}

}  // namespace

NodeReaders::NodeReaders(const Path& folder) : NodeReaders(filesBelow(folder)) {}

NodeReaders::NodeReaders(const std::vector<Path>& files) {
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const Path& file : files) names.push_back(file.string());
  // One run serves the whole list, which spares starting Node for each file.
  const rapidjson::Document report = parseJson(runNodeScript("read-web-tiles.mjs", names));
  for (const auto& [name, found] : report.GetObject()) {
    // Paths are normalised here and in Read, so that different spellings of one file meet in the
    // same entry.
    const Path file = Path(name.GetString()).lexically_normal();
    LodFileContent& content = contents_[file];
    const auto& corners = found["corners"];
    // The corners come as a flat list of numbers, x, y and z in turn.
    for (rapidjson::SizeType i = 0; i + 2 < corners.Size(); i += 3) {
      content.corners.push_back(vectorOf(corners, i));
    }
    for (const auto& link : found["links"].GetArray()) {
      content.links.emplace_back(link["file"].GetString());
      for (const auto& sphere : link["spheres"].GetArray()) {
        content.bounds[content.links.back()].push_back({vectorOf(sphere), sphere[3].GetDouble()});
      }
    }
    for (const auto& problem : found["problems"].GetArray()) {
      problems_[file].emplace_back(problem.GetString());
    }
  }
}

LodFileContent NodeReaders::Read(const Path& file) const {
  const Path normal = file.lexically_normal();
  if (const auto problems = problems_.find(normal); problems != problems_.end()) {
    // ADD_FAILURE lets the test go on, so one read reports each problem. A file that the report
    // does not mention makes at() throw.
    for (const std::string& problem : problems->second) ADD_FAILURE() << normal << ": " << problem;
  }
  return contents_.at(normal);
}

S3mbFile parseS3mb(const Path& path) {
  Cursor in(inflate(path));
  S3mbFile file;
  in.Expect<std::uint32_t>(0, "start");
  // The order of the sections is fixed: pages, geometries, textures, then the materials as a
  // string up to the end.
  section(in, [&] {
    file.pageLODs.resize(in.Get<std::uint32_t>());
    for (auto& page : file.pageLODs) {
      page.rangeValue = in.Get<float>();
      in.Expect<std::uint16_t>(1, "range mode");
      const auto sphere = in.Array<double>(4);
      page.sphere = {{sphere[0], sphere[1], sphere[2]}, sphere[3]};
      page.childFile = in.String();
      page.geometries.resize(in.Get<std::uint32_t>());
      for (std::string& name : page.geometries) {
        const auto matrix = in.Array<double>(16);
        // Indices 0, 5, 10 and 15 form the diagonal of a 4 by 4 matrix; they must be 1 and the
        // others 0.
        for (int i = 0; i < 16; ++i) require(matrix[i] == (i % 5 == 0), "not the identity");
        in.Expect<std::uint32_t>(1, "geometry reference");
        name = in.String();
      }
    }
    in.Pad();
  });
  // This section's size leaves out four of the bytes read here, hence the last argument.
  section(
      in,
      [&] {
        const std::uint32_t count = in.Get<std::uint32_t>();
        for (std::uint32_t i = 0; i < count; ++i) readGeometry(in, file);
        in.Expect<std::uint32_t>(0, "end of geometries");
      },
      sizeof(std::uint32_t));
  section(in, [&] {
    file.textures.resize(in.Get<std::uint32_t>());
    for (S3mbTexture& texture : file.textures) {
      texture.name = in.String();
      in.Pad();
      texture.maxMipLevel = in.Get<std::uint32_t>();
      texture.width = in.Get<std::uint32_t>();
      texture.height = in.Get<std::uint32_t>();
      in.Expect<std::uint32_t>(14, "compression");
      // The length stands before the pixel format and the data after it, so it has to be kept
      // across that check.
      const std::uint32_t length = in.Get<std::uint32_t>();
      in.Expect<std::uint32_t>(13, "pixel format");
      texture.data = in.Take(length);
    }
  });
  file.materials = in.String();
  require(in.AtEnd(), "bytes after the materials");
  // The result is dropped; the call is made to throw when the materials are not JSON.
  parseJson(file.materials);
  return file;
}

LodFileContent readS3m(const Path& path, const Eigen::Vector3d& origin) {
  LodFileContent content;
  if (path.extension() == ".scp") {
    const rapidjson::Document scene = parseJson(readBytes(path));
    // The root index holds links alone, so it gives no corners or bounds.
    for (const auto& tile : scene["tiles"].GetArray())
      content.links.emplace_back(tile["url"].GetString());
    return content;
  }
  const S3mbFile file = parseS3mb(path);
  for (const auto& page : file.pageLODs) {
    for (const std::string& geometry : page.geometries) {
      for (const Eigen::Vector3d& corner : file.corners.at(geometry)) {
        // Positions and sphere centres in the file are relative to the origin, which is added to
        // compare them with the sample.
        content.corners.push_back(origin + corner);
      }
    }
    // A page without a child file still has geometry but leads nowhere.
    if (page.childFile.empty()) continue;
    content.links.emplace_back(page.childFile);
    content.bounds[page.childFile].push_back({origin + page.sphere.centre, page.sphere.radius});
  }
  return content;
}

Eigen::Vector3i firstDxt5Pixel(const std::string& blocks) {
  require(blocks.size() >= 16, "no block");
  // Eight bytes of alpha, then the two end colours in 5:6:5 bits, then the pixels' choice of
  // colour, two bits each.
  std::uint16_t ends[2];
  std::uint32_t choices;
  std::memcpy(ends, &blocks[8], sizeof ends);
  std::memcpy(&choices, &blocks[12], sizeof choices);
  const auto expand = [](std::uint16_t c) {
    // Shifts bind tighter than &, so green is (c >> 5) & 63. Each part is stretched to 255: 0xF800
    // has red 31 and gives (255, 0, 0).
    return Eigen::Vector3i((c >> 11) * 255 / 31, (c >> 5 & 63) * 255 / 63, (c & 31) * 255 / 31);
  };
  Eigen::Vector3i first = expand(ends[0]);
  Eigen::Vector3i second = expand(ends[1]);
  // The lowest two bits belong to the first pixel. Values 2 and 3 are mixtures at one and two
  // thirds of the way from the first end to the second, which DXT5 uses whichever end is greater.
  switch (choices & 3) {
    case 0:
      return first;
    case 1:
      return second;
    case 2:
      return (2 * first + second) / 3;
    default:
      return (first + 2 * second) / 3;
  }
}

}  // namespace quiltmere::test
