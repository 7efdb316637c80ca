/*
 * Turns control points into tree nodes and back, and keeps the precision setters from accepting
 * values that are too fine. Reading and writing both run through `ListFields`, so a field added
 * there is stored and restored alike. That path fills the members directly and so passes by the
 * setters and their check.
 */
#include "master/project/ControlPoint.h"

#include "foundation/text/Log.h"
#include "foundation/text/TreeFields.h"
#include "foundation/text/TreeVectors.h"

namespace quiltmere::master {
namespace {

// The limit itself passes: 0.0001 is kept, while 0.00005, zero or a negative value becomes 0.01,
// and the log line gets the value used instead.
double usablePrecision(double precision, const char* message) {
  if (!(precision < ControlPoint::kFinestPrecision)) return precision;
  constexpr int kDecimals = 6;
  logToClog(LogLevel::Info, message, formatFixed(ControlPoint::kDefaultPrecision, kDecimals));
  return ControlPoint::kDefaultPrecision;
}

}  // namespace

void ControlPoint::SetVerticalPrecision(double precision) {
  verticalPrecision_ = usablePrecision(precision, "The verticalPrecision is ");
}

void ControlPoint::SetHorizontalPrecision(double precision) {
  horizontalPrecision_ = usablePrecision(precision, "The horizontalPrecision is ");
}

// `Self` is `ControlPoint` for a reader and `const ControlPoint` for a writer. The names are the
// stored format: a renamed one would no longer match documents already written.
template <class Fields, class Self>
void ControlPoint::ListFields(Fields& fields, Self& point) {
  fields("ID", point.id_);
  fields("Name", point.name_);
  fields("SrsWKT", point.srsWkt_);
  fields("Description", point.description_);
  fields("GUID", point.guid_);
  fields("CheckPoint", point.checkPoint_);
  fields("SRS", point.srsId_);
  fields("VerticalPrecision", point.verticalPrecision_);
  fields("HorizontalPrecision", point.horizontalPrecision_);
  fields("Position", point.position_);
  fields("EstimatePosition", point.estimatePosition_);
  fields("Category", point.category_);
  fields.Repeated("Measurement", point.measurements_);
}

std::string categoryName(ControlPoint::Category category) {
  switch (category) {
    case ControlPoint::Category::Full:
      return "Full";
    case ControlPoint::Category::Horizontal:
      return "Horizontal";
    case ControlPoint::Category::Vertical:
      return "Vertical";
  }
  return {};
}

void readControlPoint(const Tree& node, ControlPoint& point) {
  FieldReader fields(node);
  ControlPoint::ListFields(fields, point);
}

void writeControlPoint(Tree& node, const ControlPoint& point) {
  FieldWriter fields(node);
  ControlPoint::ListFields(fields, point);
}

}  // namespace quiltmere::master
