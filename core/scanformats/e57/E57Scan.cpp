/*
 * Turns the XML element of one scan into an `E57Scan`: the layout of its records, their number and
 * place, the pose, the limits and the start time. The prototype's tree is flattened into `fields`
 * first, because a limit that the XML leaves out is taken from its field. Text that is no number
 * gets the scan rejected, except in the bounds of a float.
 */
#include "core/scanformats/e57/E57Scan.h"

#include <limits>

#include "core/scanformats/ScanFile.h"
#include "core/scanformats/e57/E57Xml.h"

namespace quiltmere::core {
namespace {

// Blank text gives `absent`. As a missing attribute reads as empty text, it needs no check of its
// own; anything else that does not parse throws.
template <class Number>
Number numberOr(std::string_view text, Number absent) {
  if (trimWhitespace(text).empty()) return absent;
  const auto number = parseNumber<Number>(text);
  if (!number) throwDamage("the XML section has \"", text, "\" in place of a number");
  return *number;
}

/// Leaves `value` as it is when there is no element at `path`. An empty element is 0.
void readNumber(const E57Element& parent, const std::string& path, double& value) {
  const E57Element* element = parent.Find(path);
  if (!element) return;
  // With the text "5", a scale of "0.1" and an offset of "2" this gives 2.5.
  value = numberOr(element->text, 0.0) * numberOr(element->Attribute("scale"), 1.0) +
          numberOr(element->Attribute("offset"), 0.0);
}

void describeFloat(const E57Element& element, E57Field& field) {
  field.encoding = E57Field::Encoding::Float;
  // A missing or unknown precision counts as double.
  field.bits = element.Attribute("precision") == "single" ? 32 : 64;
  // Decoding does not need these, so a bound such as "inf" counts as none.
  field.range.minimum = parseNumber<double>(element.Attribute("minimum")).value_or(0);
  field.range.maximum = parseNumber<double>(element.Attribute("maximum")).value_or(1);
}

void describeInteger(const E57Element& element, E57Field& field) {
  using Limits = std::numeric_limits<std::int64_t>;
  // A bound that is not stated becomes the limit of the 64-bit type, so a field without bounds
  // takes all 64 bits.
  const std::int64_t minimum = numberOr(element.Attribute("minimum"), Limits::min());
  const std::int64_t maximum = numberOr(element.Attribute("maximum"), Limits::max());
  if (maximum < minimum) throwDamage("the field ", field.name, " has an empty range");

  field.encoding = E57Field::Encoding::Integer;
  // Subtracted as unsigned numbers, since the distance between two signed ones can exceed the
  // signed maximum.
  std::uint64_t span = static_cast<std::uint64_t>(maximum) - static_cast<std::uint64_t>(minimum);
  // Counts the bits that the largest stored value needs. From -10 to 1000 the span is 1010, which
  // takes 10 bits; equal bounds leave 0.
  for (; span > 0; span >>= 1) ++field.bits;
  field.rawMinimum = minimum;
  field.scale = numberOr(element.Attribute("scale"), 1.0);
  field.offset = numberOr(element.Attribute("offset"), 0.0);
  field.range = {minimum * field.scale + field.offset, maximum * field.scale + field.offset};
}

/// Depth first, which is the order of the fields' streams in the file.
void collectFields(const E57Element& parent, const std::string& prefix,
                   std::vector<E57Field>& fields) {
  for (const E57Element& element : parent.children) {
    const std::string_view type = element.Attribute("type");
    if (type == "Structure" || type == "Vector") {
      // A structure adds no field itself, only its name to the names of those inside.
      collectFields(element, prefix + element.name + '/', fields);
      continue;
    }
    E57Field& field = fields.emplace_back();
    // Set before the field is described, because the errors thrown from there quote it.
    field.name = prefix + element.name;
    if (type == "Float") {
      describeFloat(element, field);
    } else if (type == "Integer" || type == "ScaledInteger") {
      describeInteger(element, field);
    } else if (type == "String") {
      field.encoding = E57Field::Encoding::Text;
    } else {
      throwDamage("the field ", field.name, " has the unknown type \"", type, '"');
    }
  }
}

// Each bound is replaced on its own: a field from 0 to 255 for which the scan states only a
// maximum of 200 gets 0 to 200. `scan.fields` must be complete by now.
E57Limits readLimits(const E57Element& element, const E57Scan& scan, const std::string& group,
                     const std::string& fieldName) {
  const E57Field* field = scan.FindField(fieldName);
  E57Limits limits = field ? field->range : E57Limits();
  readNumber(element, group + '/' + fieldName + "Minimum", limits.minimum);
  readNumber(element, group + '/' + fieldName + "Maximum", limits.maximum);
  return limits;
}

}  // namespace

const E57Field* E57Scan::FindField(std::string_view fieldName) const {
  for (const E57Field& field : fields) {
    // The pointer leads into `fields` and is invalid once that vector reallocates.
    if (field.name == fieldName) return &field;
  }
  return nullptr;
}

E57Scan readE57ScanHeader(const E57Element& element) {
  const E57Element* points = element.Find("points");
  const E57Element* prototype = element.Find("points/prototype");
  // This covers `points` as well: the prototype is looked up through the same first "points"
  // child, so finding it means that `points` is not null.
  if (!prototype) throwDamage("a scan does not describe its points");

  E57Scan scan;
  collectFields(*prototype, "", scan.fields);
  scan.recordCount = numberOr<std::uint64_t>(points->Attribute("recordCount"), 0);
  scan.sectionOffset = numberOr<std::uint64_t>(points->Attribute("fileOffset"), 0);

  if (const E57Element* name = element.Find("name")) scan.name = name->text;
  for (int i = 0; i < 4; ++i) {
    // Components that are missing keep their part of the identity rotation.
    readNumber(element, concat("pose/rotation/", "wxyz"[i]), scan.rotation[i]);
  }
  for (int i = 0; i < 3; ++i) {
    readNumber(element, concat("pose/translation/", "xyz"[i]), scan.translation[i]);
    scan.colorLimits[i] = readLimits(element, scan, "colorLimits", E57Scan::kColorFields[i]);
  }
  scan.intensityLimits = readLimits(element, scan, "intensityLimits", E57Scan::kIntensityField);
  // Read first, so that it stands only when the element below is absent.
  readNumber(element, "acquisitionStart/dateTimeValue", scan.startTime);
  // Where a file has this extension, its time stamps count from there.
  readNumber(element, "time:timeBounds/time:timeMinimum", scan.startTime);
  return scan;
}

}  // namespace quiltmere::core
