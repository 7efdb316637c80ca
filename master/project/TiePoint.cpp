/*
 * Turns tie points and their photo measurements into tree nodes and back. Reading and writing a
 * point run through one shared field list, which a reader or a writer object visits, so a key
 * changed there changes both directions together.
 */
#include "master/project/TiePoint.h"

#include "foundation/text/TreeFields.h"
#include "foundation/text/TreeVectors.h"

namespace quiltmere::master {

// `Self` is a const point when writing and a mutable one when reading.
template <class Fields, class Self>
void TiePoint::ListFields(Fields& fields, Self& point) {
  fields("ID", point.id_);
  fields("Name", point.name_);
  fields("Description", point.description_);
  fields("GUID", point.guid_);
  fields("CheckPoint", point.checkPoint_);
  fields("Position", point.position_);
  fields.Repeated("Measurement", point.measurements_);
}

void readTiePoint(const Tree& node, TiePoint& point) {
  FieldReader fields(node);
  TiePoint::ListFields(fields, point);
}

void writeTiePoint(Tree& node, const TiePoint& point) {
  FieldWriter fields(node);
  TiePoint::ListFields(fields, point);
}

bool readMeasurement(const Tree& node, Measurement& measurement) {
  // The photo is read first: a node that has it but lacks the position returns false with
  // `photoId` already changed.
  return readTreeValue(node, "PhotoID", measurement.photoId) &&
         readTreeValue(node, "ImagePosition", measurement.position);
}

void writeMeasurement(Tree& node, const Measurement& measurement) {
  addTreeValue(node, "PhotoID", measurement.photoId);
  addTreeValue(node, "ImagePosition", measurement.position);
}

}  // namespace quiltmere::master
