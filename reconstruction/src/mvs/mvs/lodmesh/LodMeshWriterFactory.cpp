/*
 * Turns a format name into a code and a code into a ready writer. The two mappings differ: "LAS"
 * and "FAST ORTHO MOSAIC" have names but end in a null writer, while FBX and DAE have writers but
 * no name here, so settings must carry their code directly. A new format with a name and a writer
 * needs an entry in both the table and the switch.
 */
#include "mvs/lodmesh/LodMeshWriterFactory.h"

#include "mvs/lodmesh/cesium/CesiumLodMeshWriter.h"
#include "mvs/lodmesh/cesium/GlobalCesiumLodMeshWriter.h"
#include "mvs/lodmesh/collada/DAELodMeshWriter.h"
#include "mvs/lodmesh/fbx/FBXLodMeshWriter.h"
#include "mvs/lodmesh/i3s/I3SLodMeshWriter.h"
#include "mvs/lodmesh/obj/OBJLodMeshWriter.h"
#include "mvs/lodmesh/osgb/OSGLodMeshWriter.h"
#include "mvs/lodmesh/s3m/S3MLodMeshWriter.h"
#include "mvs/lodmesh/threemx/ThreeMXLodMeshWriter.h"

namespace quiltmere::mvs {
namespace {

// Names are compared whole and with case, so "CESIUM_GLOBAL" does not match the entry "CESIUM",
// and "cesium" matches nothing and ends as OSGB.
constexpr std::pair<std::string_view, LodFormat> kFormatNames[] = {
    {"OSGB", LodFormat::OSGB},
    {"CESIUM", LodFormat::Cesium},
    {"LAS", LodFormat::LAS},
    {"OBJ", LodFormat::OBJ},
    {"CESIUM_GLOBAL", LodFormat::GlobalCesium},
    {"I3S", LodFormat::I3S},
    {"S3M", LodFormat::S3M},
    {"3MX", LodFormat::ThreeMX},
    {"FAST ORTHO MOSAIC", LodFormat::FastOrthoMosaic},
};

LodMeshWriter* createWriter(const LodMeshWriterSettings& settings) {
  switch (settings.formatCode) {
    case LodFormat::OSGB:
      return OSGLodMeshWriter::Create(settings);
    case LodFormat::OBJ:
      return OBJLodMeshWriter::Create(settings);
    case LodFormat::Cesium:
      return CesiumLodMeshWriter::Create(settings);
    case LodFormat::GlobalCesium:
      return GlobalCesiumLodMeshWriter::Create(settings);
    case LodFormat::I3S:
      return I3SLodMeshWriter::Create(settings);
    case LodFormat::S3M:
      return S3MLodMeshWriter::Create(settings);
    case LodFormat::FBX:
      return FBXLodMeshWriter::Create(settings);
    case LodFormat::DAE:
      return DAELodMeshWriter::Create(settings);
    case LodFormat::ThreeMX:
      return ThreeMXLodMeshWriter::Create(settings);
    // Also reached by `LodFormat::None`, the default of the settings, so a caller who sets no
    // format gets null.
    default:
      return nullptr;
  }
}

}  // namespace

LodFormat lodFormatFromName(std::string_view name) {
  for (const auto& [known, format] : kFormatNames) {
    if (name == known) return format;
  }
  return LodFormat::OSGB;
}

LodMeshWriter* createLodMeshWriter(const LodMeshWriterSettings& settings, LockType lockType) {
  LodMeshWriter* writer = createWriter(settings);
  // The writer's `Init` has already run inside `Create`, so it cannot depend on this lock type.
  if (writer) writer->SetLockType(lockType);
  return writer;
}

}  // namespace quiltmere::mvs
