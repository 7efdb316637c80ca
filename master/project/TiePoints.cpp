/*
 * Stores a block's tie points and judges whether a point is fit for use. The tree form is made by
 * running the streamed form into a builder, so both hold the same records.
 */
#include "master/project/TiePoints.h"

#include <algorithm>

#include "master/photo/Photo.h"

namespace quiltmere::master {

bool TiePoints::IsValidTiePoint(const std::map<int, const Photo*>& photosById,
                                const TiePoint& point) {
  const auto& measurements = point.GetMeasurements();
  return measurements.size() >= TiePoint::kMinMeasurements &&
         std::all_of(measurements.begin(), measurements.end(), [&](const Measurement& measurement) {
           const auto photo = photosById.find(measurement.photoId);
           // An unknown photo passes. With measurements in photos 1, 2 and 9, and 9 not in the
           // map, the rotations of 1 and 2 decide.
           return photo == photosById.end() || photo->second->HasRotation();
         });
}

bool readTiePoints(const Tree& node, TiePoints& points) {
  for (const auto& [name, child] : node) {
    // Children of other names are skipped.
    if (name == "TiePoint") readTiePoint(child, *points.points_.emplace_back(makeRef<TiePoint>()));
  }
  return true;
}

void emitTiePoints(XmlSink& sink, const TiePoints& points) {
  for (const auto& point : points.GetPoints()) {
    writeRecord(sink, "TiePoint", [&](Tree& record) { writeTiePoint(record, *point); });
  }
}

void writeTiePoints(Tree& node, const TiePoints& points) {
  TreeBuilder builder(node);
  emitTiePoints(builder, points);
}

}  // namespace quiltmere::master
