/*
 * Reads mesh tiles through other libraries and reduces them to two lists: the triangle corners,
 * three in a row for a triangle, and the names of linked files. OSGB goes through OpenSceneGraph,
 * 3MXB through RapidJSON and OpenCTM, and the rest through Assimp. The origin that the caller
 * passes is added in double precision, since the files may hold small offsets in floats. Failures
 * end in an exception, so a result that is returned comes from a file that was read to its end.
 */
#include "tests/mvs/FormatReaders.h"

#include <cstring>
#include <sstream>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <openctm.h>
#include <osg/Geometry>
#include <osg/PagedLOD>
#include <osg/TriangleFunctor>
#include <osgDB/ReadFile>
#include <rapidjson/document.h>

#include "tests/support/TempFolder.h"

namespace quiltmere::test {
namespace {

// Five bytes of magic and four bytes of header length; the JSON text begins right after them.
constexpr std::size_t k3mxbPrefixBytes = 9;

void require(bool condition, const Path& file, const std::string& problem) {
  if (!condition) throw std::runtime_error(file.string() + ": " + problem);
}

// Serves as the base of osg::TriangleFunctor, which calls the operator once for a triangle. Strips
// and fans are taken apart by the functor, so the corners need no regard for the primitive type.
struct CornerCollector {
  void operator()(const osg::Vec3& a, const osg::Vec3& b, const osg::Vec3& c) {
    for (const osg::Vec3& corner : {a, b, c}) corners.emplace_back(corner[0], corner[1], corner[2]);
  }

  std::vector<Eigen::Vector3d> corners;
};

// Walks the scene graph depth first. A PagedLOD is a group as well, so its links are taken and its
// children are then visited like those of other groups.
void collect(const osg::Node& node, const Eigen::Vector3d& origin, LodFileContent& content) {
  if (const osg::Geometry* geometry = node.asGeometry()) {
    osg::TriangleFunctor<CornerCollector> collector;
    geometry->accept(collector);
    for (const Eigen::Vector3d& corner : collector.corners)
      content.corners.push_back(origin + corner);
  }
  const auto* lod = dynamic_cast<const osg::PagedLOD*>(&node);
  // Slot 0 is passed over; the names from 1 on are taken as links to other files.
  for (unsigned i = 1; lod && i < lod->getNumFileNames(); ++i) {
    content.links.push_back(lod->getFileName(i));
  }
  const osg::Group* group = node.asGroup();
  for (unsigned i = 0; group && i < group->getNumChildren(); ++i) {
    collect(*group->getChild(i), origin, content);
  }
}

void collectCtm(const std::string& bytes, const Eigen::Vector3d& origin, LodFileContent& content) {
  std::istringstream stream(bytes);
  CTMimporter ctm;
  // OpenCTM expects the callback to return the number of bytes it delivered. readsome gives that
  // number and hands over no more than the buffer still holds.
  ctm.LoadCustom(
      [](void* target, CTMuint count, void* source) -> CTMuint {
        return static_cast<std::istringstream*>(source)->readsome(static_cast<char*>(target),
                                                                  count);
      },
      &stream);
  // Keeps a mesh within what 16-bit indices can address.
  if (ctm.GetInteger(CTM_VERTEX_COUNT) > 65535) throw std::runtime_error("too many vertices");
  const CTMfloat* vertices = ctm.GetFloatArray(CTM_VERTICES);
  const CTMuint* indices = ctm.GetIntegerArray(CTM_INDICES);
  // Both arrays belong to the importer and last as long as ctm does. Three indices make a triangle
  // and three floats a vertex, so index 5 starts at float 15.
  for (CTMuint i = 0; i < 3 * ctm.GetInteger(CTM_TRIANGLE_COUNT); ++i) {
    content.corners.push_back(origin + Eigen::Vector3f(vertices + 3 * indices[i]).cast<double>());
  }
}

}  // namespace

LodFileContent readOsgb(const Path& file, const Eigen::Vector3d& origin) {
  const auto root = osgDB::readRefNodeFile(file.string());
  require(root.valid(), file, "not read");
  LodFileContent content;
  collect(*root, origin, content);
  return content;
}

std::string headerOf3mxb(const Path& file) {
  const std::string bytes = readBytes(file);
  // The size is tested first because the length field is read from bytes 5 to 8 below.
  require(bytes.size() >= k3mxbPrefixBytes && startsWith(bytes, "3MXBO"), file, "no magic");
  std::uint32_t length = 0;
  // Copied because the field is not aligned for a 32-bit read. It is taken in the host's byte
  // order, which must be little-endian to match the file.
  std::memcpy(&length, &bytes[5], sizeof length);
  return bytes.substr(k3mxbPrefixBytes, length);
}

void writeEmpty3mxRoot(const Path& file) {
  // 0x28 is 40, the number of characters in the JSON text, and has to change with it. The explicit
  // length keeps the zero bytes, at which the string would otherwise end.
  writeBytes(file, std::string("3MXBO\x28\0\0\0", k3mxbPrefixBytes) +
                       R"({"version": 1,"nodes":[],"resources":[]})");
}

LodFileContent read3mxb(const Path& file, const Eigen::Vector3d& origin) {
  const std::string bytes = readBytes(file), text = headerOf3mxb(file);
  rapidjson::Document header;
  require(!header.Parse(text.c_str()).HasParseError(), file, "not JSON");

  std::map<std::string, std::string> buffers;
  std::size_t offset = k3mxbPrefixBytes + text.size();
  // The resources lie back to back after the header, in the order in which it lists them. With a
  // header of 40 bytes and sizes 100 and 50 they start at 49 and 149, and the file must end at
  // 199.
  for (const auto& resource : header["resources"].GetArray()) {
    buffers[resource["id"].GetString()] = bytes.substr(offset, resource["size"].GetUint());
    offset += resource["size"].GetUint();
  }
  // Catches both a file that was cut and one with bytes left over.
  require(offset == bytes.size(), file, "wrong size");

  LodFileContent content;
  for (const auto& node : header["nodes"].GetArray()) {
    for (const auto& child : node["children"].GetArray())
      content.links.push_back(child.GetString());
    for (const auto& id : node["resources"].GetArray()) {
      // A node that names a resource not listed in the header ends in the exception of at().
      collectCtm(buffers.at(id.GetString()), origin, content);
    }
  }
  return content;
}

LodFileContent readWithAssimp(const Path& file, const Eigen::Vector3d& origin) {
  Assimp::Importer importer;
  // Or it would turn the scene to its own y-up frame.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, true);
  // Pre-transforming works the node transforms into the vertices, so a plain loop over the meshes
  // is enough. The scene belongs to the importer and must not be used after it.
  const aiScene* scene = importer.ReadFile(
      file.string(), aiProcess_ValidateDataStructure | aiProcess_PreTransformVertices);
  require(scene, file, importer.GetErrorString());
  LodFileContent content;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh& mesh = *scene->mMeshes[m];
    for (unsigned corner = 0; corner < 3 * mesh.mNumFaces; ++corner) {
      // Corner 7 is index 1 of face 2. This counts on faces of three corners, as no triangulating
      // step is requested above.
      const aiVector3D& point = mesh.mVertices[mesh.mFaces[corner / 3].mIndices[corner % 3]];
      content.corners.push_back(origin + Eigen::Vector3d(point.x, point.y, point.z));
    }
  }
  return content;
}

}  // namespace quiltmere::test
