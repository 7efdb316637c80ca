/*
 * Reads and writes the reconstruction options. Both directions go through listFields, so they
 * agree on the keys.
 */
#include "master/reconstruction/ReconstructionOptions.h"

#include "foundation/text/TreeFields.h"
#include "master/reconstruction/NamedEnum.h"

namespace quiltmere::master {
namespace {

constexpr NamedEnum<2> kHoleFilling = {"HoleFillingMode", {"SmallHoles", "AllHoles"}, "SmallHoles"};
// The names stand in the order of the enum's values: High is at index 1 here and is 1 in
// GeometryPrecisionMode.
constexpr NamedEnum<4> kPrecision = {
    "GeometryPrecisionMode", {"Medium", "High", "Extra", "Ultra"}, "Medium"};

// Fields is taken by value because the callers pass a temporary reader or writer.
template <class Fields, class Self>
void listFields(Fields fields, Self& options) {
  fields.Spread(kHoleFilling, options.holeFillingMode);
  fields.Spread(kPrecision, options.geometryPrecisionMode);
  fields("ResolutionLimit", options.resolutionLimit);
  fields("SimplificationTolerance", options.simplificationTolerance);
  fields("SimplificationToleranceUsePixel", options.simplificationToleranceUsePixel);
  fields("CompressTempEnable", options.compressTempEnable);
  fields("MetaDataStyle", options.metaDataStyle);
  fields("MaxTextureSize", options.maxTextureSize);
  fields("ConstraintForcePressFlag", options.constraintForcePressFlag);
  fields("VisibleTest", options.visibleTest);
}

}  // namespace

bool readTree(const Tree& node, ReconstructionOptions& options) {
  // Cleared first so that a missing key can be told from a stored one. If the options held 8192
  // and the node has no size, the result is 4096 and not the old 8192.
  options.maxTextureSize.reset();
  listFields(FieldReader(node), options);
  if (!options.maxTextureSize)
    options.maxTextureSize = ReconstructionOptions::kDefaultMaxTextureSize;
  return true;
}

void writeTree(Tree& node, const ReconstructionOptions& options) {
  listFields(FieldWriter(node), options);
}

}  // namespace quiltmere::master
