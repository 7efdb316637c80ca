#include "sdk/ControlPointDocument.h"

#include <algorithm>
#include <map>

#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeFields.h"
#include "master/photo/PhotoGroups.h"

namespace quiltmere {
namespace {

using master::ControlPoint;

/// The definitions of the document's systems, by their ID.
using SystemTable = std::map<int, std::string>;

struct MeasurementRecord {
  std::wstring imagePath;
  Eigen::Vector2d pixel = Eigen::Vector2d::Zero();
};

struct PointRecord {
  int id = 0;
  std::string definition;
  std::wstring name;
  std::string category;
  boost::optional<double> horizontalAccuracy;
  boost::optional<double> verticalAccuracy;
  boost::optional<bool> checkPoint;
  Eigen::Vector3d position = Eigen::Vector3d::Zero();
  std::vector<MeasurementRecord> measurements;
};

/// Finds the photo that a document, perhaps written on another computer, means by an image path.
class PhotoIndex {
 public:
  explicit PhotoIndex(const master::PhotoGroups* groups) {
    if (!groups) return;
    groups->ForEachPhoto([this](const master::Photo& photo) {
      const Path path = Normalise(photo.GetPhotoFile());
      byPath_.emplace(path.string(), &photo);
      const auto [entry, isFirst] = byStem_.emplace(path.stem().string(), &photo);
      if (!isFirst) entry->second = nullptr;
    });
  }

  const master::Photo* Find(const std::wstring& imagePath) const {
    const Path path = Normalise(imagePath);
    if (const auto exact = byPath_.find(path.string()); exact != byPath_.end())
      return exact->second;
    const auto similar = byStem_.find(path.stem().string());
    return similar == byStem_.end() ? nullptr : similar->second;
  }

 private:
  static Path Normalise(const std::wstring& path) { return toPath(toForwardSlashes(path)); }

  std::map<std::string, const master::Photo*> byPath_;
  /// Null for a stem that several photos share.
  std::map<std::string, const master::Photo*> byStem_;
};

/// The child elements, whatever their names, of the node at `key`.
std::vector<const Tree*> elementsOf(const Tree& root, std::string_view key) {
  std::vector<const Tree*> elements;
  const Tree* list = findChild(root, key);
  if (!list) return elements;
  for (const auto& [name, child] : *list) {
    // Attributes and comments are children too, as "<xmlattr>" and "<xmlcomment>".
    if (!startsWith(name, "<")) elements.push_back(&child);
  }
  return elements;
}

bool readSystem(const Tree& node, SystemTable& systems) {
  int id = 0;
  std::string name;
  std::string definition;
  FieldReader fields(node);
  fields.Required("ID", id);
  fields.Required("Name", name);
  fields.Required("Definition", definition);
  systems.emplace(id, definition);
  return fields.Complete();
}

bool readMeasurement(const Tree& node, MeasurementRecord& record) {
  int photoIdElsewhere = 0;
  FieldReader fields(node);
  fields.Required("PhotoID", photoIdElsewhere);
  fields.Required("ImagePath", record.imagePath);
  fields.Required("x", record.pixel.x());
  fields.Required("y", record.pixel.y());
  return fields.Complete();
}

bool readPoint(const Tree& node, const SystemTable& systems, PointRecord& record) {
  int systemId = 0;
  FieldReader fields(node);
  fields.Required("ID", record.id);
  fields.Required("SRSID", systemId);
  fields.Required("Name", record.name);
  fields.Required("Category", record.category);
  // These three are optionals: they may be missing, but not malformed.
  fields.Required("Horizontal_Accuracy", record.horizontalAccuracy);
  fields.Required("Vertical_Accuracy", record.verticalAccuracy);
  fields.Required("CheckPoint", record.checkPoint);
  fields.Required("Position.x", record.position.x());
  fields.Required("Position.y", record.position.y());
  fields.Required("Position.z", record.position.z());
  const auto system = systems.find(systemId);
  if (!fields.Complete() || system == systems.end()) return false;
  record.definition = system->second;
  for (const auto& [name, child] : node) {
    if (name == "Measurement" && !readMeasurement(child, record.measurements.emplace_back()))
      return false;
  }
  return true;
}

bool readRecords(const Tree& root, std::vector<PointRecord>& records) {
  SystemTable systems;
  for (const Tree* node : elementsOf(root, "SpatialReferenceSystems")) {
    if (!readSystem(*node, systems)) return false;
  }
  for (const Tree* node : elementsOf(root, "ControlPoints")) {
    if (!readPoint(*node, systems, records.emplace_back())) return false;
  }
  return true;
}

ControlPoint::Category categoryNamed(const std::string& name) {
  using Category = ControlPoint::Category;
  for (const Category category : {Category::Horizontal, Category::Vertical}) {
    if (name == master::categoryName(category)) return category;
  }
  return Category::Full;
}

/// One for each photo that is found; of two in one photo, the later position counts.
std::vector<master::Measurement> tieToPhotos(const std::vector<MeasurementRecord>& records,
                                             const PhotoIndex& photos) {
  std::vector<master::Measurement> measurements;
  for (const auto& [imagePath, pixel] : records) {
    const master::Photo* photo = photos.Find(imagePath);
    if (!photo) continue;
    const auto earlier =
        std::find_if(measurements.begin(), measurements.end(),
                     [&](const auto& other) { return other.photoId == photo->GetID(); });
    if (earlier == measurements.end()) {
      measurements.push_back({photo->GetID(), pixel});
    } else {
      earlier->position = pixel;
    }
  }
  return measurements;
}

/// Null when the record's system is not understood.
RefPtr<ControlPoint> makePoint(const PointRecord& record, const PhotoIndex& photos) {
  const auto* system =
      core::SpatialReferenceManager::Instance()->GetOrCreate(record.definition, L"");
  if (!system) return nullptr;
  RefPtr<ControlPoint> point = ControlPoint::Create();
  point->SetID(record.id);
  point->SetName(record.name);
  point->SetSRSWKT(system->GetWKT());
  point->SetSRSId(system->GetKey());
  point->SetPosition(record.position);
  point->SetEstimatePosition(record.position);
  point->SetCheckPoint(record.checkPoint.value_or(false));
  if (record.horizontalAccuracy) point->SetHorizontalPrecision(*record.horizontalAccuracy);
  if (record.verticalAccuracy) point->SetVerticalPrecision(*record.verticalAccuracy);
  point->SetCategory(categoryNamed(record.category));
  point->SetMeasurements(tieToPhotos(record.measurements, photos));
  return point;
}

}  // namespace

bool readControlPointDocument(const Path& file, const master::PhotoGroups* groups,
                              std::vector<RefPtr<ControlPoint>>& points) {
  Tree document;
  if (!loadPropertyTree(file, document, Storage::Plain)) return fail("parse xml failed");
  const Tree* root = findChild(document, "ControlPointsData");
  if (!root) return fail("ControlPointsData node not found!");
  std::vector<PointRecord> records;
  if (!readRecords(*root, records)) return false;

  const PhotoIndex photos(groups);
  for (const PointRecord& record : records) {
    RefPtr<ControlPoint> point = makePoint(record, photos);
    if (!point) return false;
    points.push_back(std::move(point));
  }
  return true;
}

}  // namespace quiltmere
