#include "mvs/lodmesh/fbx/FbxPlugin.h"

#include <map>

#include <osgDB/Options>

#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/fbx/FbxRecord.h"
#include "mvs/lodmesh/scenegraph/SceneContent.h"

// The number in each "Version" record is that of the record around it in FBX 7.5.

namespace quiltmere::mvs {
namespace {

using ObjectId = std::int64_t;

constexpr ObjectId kSceneRoot = 0;
constexpr ObjectId kDocumentId = 1;
constexpr char kCreator[] = "Quiltmere";
constexpr double kCentimetresPerUnit = 100;

template <class Array>
std::vector<double> flatten(const Array& vectors) {
  std::vector<double> values;
  for (const auto& vector : vectors) {
    values.insert(values.end(), vector.ptr(), vector.ptr() + vector.num_components);
  }
  return values;
}

void addHeader(FbxRecord& file) {
  FbxRecord& header = file.Add("FBXHeaderExtension");
  header.Add("FBXHeaderVersion", 1003);
  header.Add("FBXVersion", FbxRecord::kVersion);
  header.Add("EncryptionType", 0);
  header.Add("Creator", kCreator);
  file.AddFileIdentity();
  file.Add("Creator", kCreator);

  FbxRecord& settings = file.Add("GlobalSettings");
  settings.Add("Version", 1000);
  FbxRecord& properties = settings.Add("Properties70");
  const std::pair<const char*, int> axes[] = {{"UpAxis", 2},    {"UpAxisSign", 1},
                                              {"FrontAxis", 1}, {"FrontAxisSign", -1},
                                              {"CoordAxis", 0}, {"CoordAxisSign", 1}};
  for (const auto& [name, value] : axes) properties.Add("P", name, "int", "Integer", "", value);
  properties.Add("P", "UnitScaleFactor", "double", "Number", "", kCentimetresPerUnit);

  FbxRecord& documents = file.Add("Documents");
  documents.Add("Count", 1);
  documents.Add("Document", kDocumentId, "Scene", "Scene").Add("RootNode", kSceneRoot);
  file.Add("References");
}

/// Adds an element to a geometry and enters it in the geometry's layer.
FbxRecord& addLayerElement(FbxRecord& geometry, std::vector<std::string>& layer,
                           const std::string& type, const char* mapping, const char* reference) {
  FbxRecord& element = geometry.Add(layer.emplace_back("LayerElement" + type), 0);
  element.Add("Version", 101);
  element.Add("Name", type);
  element.Add("MappingInformationType", mapping);
  element.Add("ReferenceInformationType", reference);
  return element;
}

void fillGeometry(FbxRecord& geometry, const SceneNode& mesh) {
  const std::vector<std::int32_t> corners(mesh.triangles.begin(), mesh.triangles.end());
  // A complemented index ends a polygon.
  std::vector<std::int32_t> polygons = corners;
  for (std::size_t i = 2; i < polygons.size(); i += 3) polygons[i] = ~polygons[i];
  geometry.Add("Vertices", flatten(*mesh.positions));
  geometry.Add("PolygonVertexIndex", polygons);
  geometry.Add("GeometryVersion", 124);

  std::vector<std::string> elements;
  if (mesh.normals) {
    addLayerElement(geometry, elements, "Normal", "ByVertice", "Direct")
        .Add("Normals", flatten(*mesh.normals));
  }
  if (mesh.texCoords) {
    FbxRecord& uv = addLayerElement(geometry, elements, "UV", "ByPolygonVertex", "IndexToDirect");
    uv.Add("UV", flatten(*mesh.texCoords));
    uv.Add("UVIndex", corners);
  }
  addLayerElement(geometry, elements, "Material", "AllSame", "IndexToDirect")
      .Add("Materials", std::vector<std::int32_t>{0});

  FbxRecord& layer = geometry.Add("Layer", 0);
  layer.Add("Version", 100);
  for (const std::string& type : elements) {
    FbxRecord& entry = layer.Add("LayerElement");
    entry.Add("Type", type);
    entry.Add("TypedIndex", 0);
  }
}

/// Fills the three sections of a file that list, hold and connect its objects.
class FbxScene {
 public:
  explicit FbxScene(FbxRecord& file)
      : definitions_(file.Add("Definitions")),
        objects_(file.Add("Objects")),
        connections_(file.Add("Connections")) {}

  bool Fill(const SceneContent& content, const Path& imageFolder) {
    for (const SceneMaterial& material : content.materials) {
      AddMaterial(material);
      if (!material.imageFile.empty() && !AddTexture(imageFolder / material.imageFile))
        return false;
    }
    AddModel(content.root, kSceneRoot);
    AddDefinitions();
    return true;
  }

 private:
  /// The new object's id is `lastId_`.
  FbxRecord& AddObject(const std::string& type, const std::string& name, const char* subtype) {
    ++objectCounts_[type];
    return objects_.Add(type, ++lastId_, concat(name, '\0', '\1', type), subtype);
  }

  void Connect(ObjectId child, ObjectId parent) { connections_.Add("C", "OO", child, parent); }

  void AddMaterial(const SceneMaterial& source) {
    FbxRecord& material = AddObject("Material", concat("material", materialIds_.size()), "");
    materialIds_.push_back(lastId_);
    material.Add("Version", 102);
    material.Add("ShadingModel", "lambert");
    material.Add("MultiLayer", 0);
    FbxRecord& properties = material.Add("Properties70");
    const osg::Vec4d colour = source.colour;
    for (const char* name : {"AmbientColor", "DiffuseColor"}) {
      properties.Add("P", name, "Color", "", "A", colour.r(), colour.g(), colour.b());
    }
    properties.Add("P", "TransparentColor", "Color", "", "A", 1.0, 1.0, 1.0);
    properties.Add("P", "TransparencyFactor", "Number", "", "A", 1 - colour.a());
    properties.Add("P", "Opacity", "double", "Number", "", colour.a());
  }

  /// Of the material that was added last.
  bool AddTexture(const Path& imageFile) {
    const auto image = readFile(imageFile);
    if (!image) return fail("open file failed:", imageFile);
    const std::string name = imageFile.filename().string();

    FbxRecord& texture = AddObject("Texture", name, "");
    const ObjectId textureId = lastId_;
    texture.Add("Type", "TextureVideoClip");
    texture.Add("Version", 202);
    texture.Add("FileName", name);
    texture.Add("RelativeFilename", name);
    connections_.Add("C", "OP", textureId, materialIds_.back(), "DiffuseColor");

    FbxRecord& video = AddObject("Video", name, "Clip");
    video.Add("Type", "Clip");
    video.Add("Filename", name);
    video.Add("RelativeFilename", name);
    video.Add("Content", FbxRecord::Raw{*image});
    Connect(lastId_, textureId);
    return true;
  }

  void AddModel(const SceneNode& node, ObjectId parent) {
    FbxRecord& model = AddObject("Model", node.name, node.IsMesh() ? "Mesh" : "Null");
    const ObjectId id = lastId_;
    const osg::Vec3d& move = node.translation;
    model.Add("Version", 232);
    FbxRecord& properties = model.Add("Properties70");
    properties.Add("P", "Lcl Translation", "Lcl Translation", "", "A", move.x(), move.y(),
                   move.z());
    properties.Add("P", "DefaultAttributeIndex", "int", "Integer", "", 0);
    Connect(id, parent);
    if (node.IsMesh()) {
      fillGeometry(AddObject("Geometry", node.name, "Mesh"), node);
      Connect(lastId_, id);
      Connect(materialIds_[node.material], id);
    }
    for (const SceneNode& child : node.children) AddModel(child, id);
  }

  void AddDefinitions() {
    definitions_.Add("Version", 100);
    definitions_.Add("Count", static_cast<std::int32_t>(lastId_ - kDocumentId));
    for (const auto& [type, count] : objectCounts_) {
      definitions_.Add("ObjectType", type).Add("Count", count);
    }
  }

  FbxRecord& definitions_;
  FbxRecord& objects_;
  FbxRecord& connections_;
  ObjectId lastId_ = kDocumentId;
  std::vector<ObjectId> materialIds_;
  std::map<std::string, std::int32_t> objectCounts_;
};

}  // namespace

FbxPlugin::WriteResult FbxPlugin::writeNode(const osg::Node& root, std::ostream& out,
                                            const Options* options) const {
  const bool hasFolder = options && !options->getDatabasePathList().empty();
  const Path imageFolder = hasFolder ? options->getDatabasePathList().front() : Path();
  FbxRecord file;
  addHeader(file);
  const bool written = FbxScene(file).Fill(describeScene(root), imageFolder) && file.WriteFile(out);
  return written ? WriteResult::FILE_SAVED : WriteResult::ERROR_IN_WRITING_FILE;
}

}  // namespace quiltmere::mvs
