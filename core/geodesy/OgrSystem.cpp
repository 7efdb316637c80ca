#include "core/geodesy/OgrSystem.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_spatialref.h>

#include "core/geodesy/HeightAxis.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/text/Log.h"

namespace quiltmere::core {
namespace {

void initGDAL() {
  const Path dataFolder = getModuleDirectory() / "GDAL_DATA";
  // The system's folders stay on the list, since PROJ's database is in one of them. Set, the list
  // is also the only place where PROJ looks for a grid or "init" file named bare: left to itself,
  // it would look in the working folder too, whatever others have put there.
  CPLStringList searchPaths(OSRGetPROJSearchPaths());
  if (pathExists(dataFolder)) {
    CPLSetConfigOption("GDAL_DATA", dataFolder.c_str());
    searchPaths.InsertString(0, dataFolder.c_str());
  }
  OSRSetPROJSearchPaths(searchPaths.List());
  GDALAllRegister();
  CPLSetConfigOption("GDAL_FILENAME_IS_UTF8", "NO");
}

/// GDAL can be told not to treat a whole definition as a path or URL, but it would still open a
/// dictionary, a grid or an "init" file named inside one. Only the bare names of installed files
/// may appear there.
bool namesOutsideFile(const std::string& definition) {
  std::string text = toLowerAscii(definition);
  const auto isPadding = [](unsigned char c) { return std::isspace(c) || c == '"'; };
  text.erase(std::remove_if(text.begin(), text.end(), isPadding), text.end());
  const auto contains = [&](const std::string& part) { return text.find(part) != text.npos; };

  if (startsWith(text, "dict:") || startsWith(text, "esri::dict:") || contains("../")) return true;
  for (const char* beforeValue : {"=", ",", "@", "value:"}) {
    for (const char* location : {"/", "\\", "./", "~/", "http:", "https:"}) {
      if (contains(concat(beforeValue, location))) return true;
    }
  }
  return false;
}

std::string normalizeUnitName(const std::string& unit) {
  const std::string name = toLowerAscii(unit);
  if (name == "metre") return "meter";
  return name == "unknown" ? "unit" : name;
}

std::string textOrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

OgrSystem::OgrSystem(std::string definition)
    : definition_(std::move(definition)), ogrReference_(std::make_unique<OGRSpatialReference>()) {
  ogrReference_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
}

OgrSystem::~OgrSystem() = default;

std::unique_ptr<const OgrSystem> OgrSystem::Parse(const std::string& definition) {
  static std::once_flag gdalReady;
  std::call_once(gdalReady, initGDAL);

  const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
  std::unique_ptr<OgrSystem> system(new OgrSystem(definition));
  if (!system->Import()) return nullptr;
  system->DescribeHorizontalAxes();
  if (!system->DescribeHeights()) return nullptr;
  return system;
}

bool OgrSystem::Import() {
  OGRErr status = OGRERR_CORRUPT_DATA;
  if (!namesOutsideFile(definition_)) {
    status = ogrReference_->SetFromUserInput(
        definition_.c_str(), OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get());
  }
  if (status != OGRERR_NONE) {
    logWarning("OGR SetFromUserInput error code: ", status, ",wkt:", definition_);
  } else {
    status = ogrReference_->Validate();
    // Many programs write WKT that strays from the grammar and is understood all the same.
    if (status == OGRERR_CORRUPT_DATA) status = OGRERR_NONE;
  }
  return status == OGRERR_NONE || fail("OGR error code: ", status, ",wkt:", definition_);
}

void OgrSystem::DescribeHorizontalAxes() {
  isGeographic_ = ogrReference_->IsGeographic();
  const char* unit = nullptr;
  if (isGeographic_) {
    ogrReference_->GetAngularUnits(&unit);
  } else {
    ogrReference_->GetLinearUnits(&unit);
  }
  xyUnit_ = normalizeUnitName(textOrEmpty(unit));

  if (isGeographic_ || ogrReference_->IsProjected()) {
    const char* name = ogrReference_->GetAttrValue(isGeographic_ ? "GEOGCS" : "PROJCS");
    // A system with three axes has no WKT 1 form, and so neither of those nodes.
    projectionName_ = textOrEmpty(name ? name : ogrReference_->GetName());
  }
}

bool OgrSystem::DescribeHeights() {
  hasVertCS_ = ogrReference_->IsVertical();
  if (const auto axis = findHeightAxis(*ogrReference_)) {
    zUnit_ = normalizeUnitName(axis->unitName);
    return !axis->lacksGeoidGrid;
  }
  const char* unit = nullptr;
  const double metresPerUnit = ogrReference_->GetLinearUnits(&unit);
  zUnit_ = normalizeUnitName(textOrEmpty(unit));
  // Heights share the unit of the map, but the axis that PROJ adds for them is in metres.
  if (ogrReference_->IsProjected()) heightFactor_ = metresPerUnit;
  return true;
}

OGRSpatialReference OgrSystem::CopyIn3D() const {
  const std::lock_guard lock(ogrMutex_);
  OGRSpatialReference copy(*ogrReference_);
  if (copy.GetAxesCount() == 2 && (isGeographic_ || copy.IsProjected())) copy.PromoteTo3D(nullptr);
  copy.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return copy;
}

}  // namespace quiltmere::core
