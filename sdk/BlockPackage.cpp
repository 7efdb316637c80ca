#include "sdk/BlockPackage.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>

#include "core/geodesy/SpatialReferenceTree.h"
#include "foundation/Identity.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeText.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Backup.h"
#include "master/project/Project.h"

namespace quiltmere {
namespace {

using master::AeroTriangulation;

constexpr std::uint64_t kCopyBytes = 1 << 20;

struct Header {
  std::int32_t LeadingZero = 0;
  std::int32_t SrsLength = 0;
  std::int64_t BlockLength = 0;
  std::int64_t CalibrationLength = 0;
  std::int64_t ReservedLength = 0;
};

bool readHeader(BinaryReader& reader, Header& header) {
  reader.Read(header.LeadingZero);
  reader.Read(header.SrsLength);
  reader.Read(header.BlockLength);
  reader.Read(header.CalibrationLength);
  reader.Read(header.ReservedLength);
  if (!reader.Ok() || header.LeadingZero != 0 || header.BlockLength < 1 ||
      header.ReservedLength < 0)
    return false;
  auto remaining = static_cast<std::int64_t>(reader.Remaining());
  for (const std::int64_t length :
       {std::int64_t{header.SrsLength}, header.BlockLength, header.CalibrationLength}) {
    if (length < 0 || length > remaining) return false;
    remaining -= length;
  }
  return true;
}

bool registerSystems(BinaryReader& reader, std::uint64_t length) {
  if (length == 0) {
    logError("SpatialReferences is empty");
    return true;
  }
  const std::string text = reader.ReadText(length);
  const auto document = parseXml(text);
  if (!reader.Ok() || !document) return fail("SpatialReferences is not valid XML");
  auto& systems = *core::SpatialReferenceManager::Instance();
  readTreeValue(*document, "SpatialReferences", systems);
  logInfo("SpatialReferences is :", text);
  logInfo("srs count is:", systems.GetReferences().size());
  return true;
}

/// Makes the next `length` bytes the content of `file`.
bool extract(BinaryReader& reader, std::uint64_t length, const Path& file) {
  return createParentDirectories(file) && replaceFile(file, [&](std::ostream& stream) {
           for (std::uint64_t left = length; left > 0 && reader.Ok() && stream;) {
             const std::string bytes = reader.ReadText(std::min(left, kCopyBytes));
             stream << bytes;
             left -= bytes.size();
           }
           return reader.Ok() && stream.good();
         });
}

bool readDocument(BinaryReader& reader, std::uint64_t length, AeroTriangulation& block) {
  const Path folder = block.GetIntermediateDir();
  const Path file = folder / "~temp" / (makeUuid() + ".bin");
  if (folder.empty() || !extract(reader, length, file))
    return failWithWarning("open temp file failed:", file);
  const ResultInfo result = block.LoadFromFile(file);
  removeFile(file);
  removeFile(master::backupOf(file));
  return result.Succeeded();
}

bool placeResult(BinaryReader& reader, std::uint64_t length, const AeroTriangulation& block) {
  const Path file = block.GetResultCalibrationPath();
  if (length > 0) return extract(reader, length, file);
  // An earlier block of this name may have left a result, which is not this one's.
  return !removeFile(file);
}

void copyGroups(const AeroTriangulation& block, master::PhotoGroups& projectGroups) {
  std::unordered_set<int> takenIds;
  projectGroups.ForEachPhoto([&](const master::Photo& photo) { takenIds.insert(photo.GetID()); });
  int number = 0;
  for (const auto& group : block.GetPhotoGroups()->GetGroups()) {
    group->SetID(projectGroups.NextGroupId());
    group->SetName(std::to_wstring(++number) + block.GetName() + L"_" + group->GetName());
    const RefPtr<master::PhotoGroup> copy = group->Clone();
    // The block keeps the IDs that its result refers to. Among the project's photos, the second
    // with one ID would be dropped from every later block's calibration.
    for (const auto& photo : copy->GetPhotos()) {
      if (takenIds.count(photo->GetID())) photo->SetID(master::Photo::kNoId);
    }
    projectGroups.AddPhotoGroup(copy.get());
  }
}

}  // namespace

bool unpackBlock(const Path& package, AeroTriangulation& block) {
  const auto size = fileSize(package);
  std::ifstream stream;
  if (size) stream.open(package.string(), std::ios::binary);
  if (!stream.is_open()) return failWithWarning("open file failed:", package);
  BinaryReader reader(stream, *size);
  Header header;
  if (!readHeader(reader, header)) return fail("The header data is not valid!");
  return registerSystems(reader, header.SrsLength) &&
         readDocument(reader, header.BlockLength, block) &&
         block.GetProject()->AcceptsATName(block.GetName()) && block.TakeFreeFolder() &&
         placeResult(reader, header.CalibrationLength, block);
}

void adoptBlock(master::Project& project, AeroTriangulation& block) {
  block.ClearReconstructions();
  block.SetJobId(boost::none);
  block.SetJobFeedbackPath(boost::none);
  block.SetCompleted(false);
  block.SetCloneCompleted(true);
  copyGroups(block, *project.GetPhotoGroups());
  project.AddAT(&block);
}

}  // namespace quiltmere
