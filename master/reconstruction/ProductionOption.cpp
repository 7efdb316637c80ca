/*
 * Moves the settings of the output formats between option objects and property trees. Read and
 * Write handle the form in the block's document; where a format has several fields, both run one
 * shared list of keys, so the two directions cannot drift apart. WriteTaskOptions fills the tree
 * for the engines, whose keys may differ from the stored ones. An option starts with its defaults,
 * and Read lays the stored values over them.
 */
#include "master/reconstruction/ProductionOption.h"

#include "foundation/text/TreeFields.h"

namespace quiltmere::master {
namespace {

constexpr char kMaxImageSizeKey[] = "MaxImageSize";
constexpr char kErrorFactorKey[] = "GeometryErrorFactor";

// Self is deduced as const from Write and as non-const from Read, so one list serves both. A field
// added here is read and written at once.
template <class Fields, class Self>
void listLas(Fields fields, Self& option) {
  fields("PointSampling", option.pointSampling);
  fields("PointSamplingUnit", option.pointSamplingUnit);
  fields("IsCompression", option.isCompression);
  fields(kMaxImageSizeKey, option.maxImageSize);
}

template <class Fields, class Self>
void listFbx(Fields fields, Self& option) {
  // Stored projects spell it so.
  fields("FBKVersion", option.fbxVersion);
  fields(kMaxImageSizeKey, option.maxImageSize);
}

template <class Fields, class Self>
void listDomDsm(Fields fields, Self& option) {
  // WriteTaskOptions of this class calls Write, so a key changed in this list changes for the
  // engines as well as in stored documents.
  fields(kMaxImageSizeKey, option.maxImageSize);
  fields("SamplingDistance", option.samplingDistance);
  fields("MergeImage", option.mergeImage);
  fields("HasDsm", option.hasDsm);
  fields("DsmDefaultData", option.dsmDefaultData);
  fields("HasDom", option.hasDom);
  fields("UnTexturedColor.Red", option.unTexturedColor.red);
  fields("UnTexturedColor.Green", option.unTexturedColor.green);
  fields("UnTexturedColor.Blue", option.unTexturedColor.blue);
}

template <class Fields, class Self>
void listCesium(Fields fields, Self& option) {
  fields(kErrorFactorKey, option.geometryErrorFactor);
  fields(kMaxImageSizeKey, option.maxImageSize);
}

}  // namespace

ProductionOption* ProductionOption::Create(OptionType type) {
  switch (type) {
    case OptionType::Las:
      return LasProductionOption::Create();
    case OptionType::FBX:
      return FBXProductionOption::Create();
    case OptionType::DomDsm:
      return DomDsmProductionOption::Create();
    case OptionType::Model:
      return ModelProductionOption::Create();
    case OptionType::Cesium:
      return CesiumProductionOption::Create();
  }
  // Reached by a number cast to OptionType that matches no case, such as 6. Callers must test for
  // null.
  return nullptr;
}

void LasProductionOption::WriteTaskOptions(Tree& tree) const {
  addTreeValue(tree, "PointCloudSampling", pointSampling);
  addTreeValue(tree, "PointCloudCompressed", isCompression);
  // The engines get a yes or no instead of the unit's number: unit 0 gives true, any other unit
  // gives false.
  addTreeValue(tree, "PointCloudIsPixelUnit", pointSamplingUnit == kPixelUnit);
}

void LasProductionOption::Read(const Tree& node) {
  // A missing key keeps the field's value, so without this reset an option that already held
  // another unit would keep it.
  pointSamplingUnit = kPixelUnit;
  listLas(FieldReader(node), *this);
}

void LasProductionOption::Write(Tree& node) const { listLas(FieldWriter(node), *this); }

void FBXProductionOption::WriteTaskOptions(Tree& tree) const {
  // This key is not the one under which listFbx stores the version, so the two must not be merged.
  addTreeValue(tree, "FBXVersion", fbxVersion);
  addTreeValue(tree, kMaxImageSizeKey, maxImageSize);
}

void FBXProductionOption::Read(const Tree& node) { listFbx(FieldReader(node), *this); }
void FBXProductionOption::Write(Tree& node) const { listFbx(FieldWriter(node), *this); }

void DomDsmProductionOption::Read(const Tree& node) { listDomDsm(FieldReader(node), *this); }
void DomDsmProductionOption::Write(Tree& node) const { listDomDsm(FieldWriter(node), *this); }

void ModelProductionOption::Read(const Tree& node) {
  readTreeValue(node, kMaxImageSizeKey, maxImageSize);
}

void ModelProductionOption::Write(Tree& node) const {
  addTreeValue(node, kMaxImageSizeKey, maxImageSize);
}

void CesiumProductionOption::WriteTaskOptions(Tree& tree) const {
  addTreeValue(tree, kErrorFactorKey, geometryErrorFactor);
}

void CesiumProductionOption::Read(const Tree& node) { listCesium(FieldReader(node), *this); }
void CesiumProductionOption::Write(Tree& node) const { listCesium(FieldWriter(node), *this); }

}  // namespace quiltmere::master
