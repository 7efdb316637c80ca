/*
 * Brings blocks from exchange XML files into a project, either from one file or from several under
 * one name. Both entry points open a PendingImport on the project's first block that is not just a
 * photo group, if it has one, and convert each parsed document into it. The result is then
 * committed. Only after that does finish derive depths, completion and position mode from the
 * adjustment, and the project is saved last.
 */
#include <algorithm>

#include "core/camera/Calibration.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/LanguageTools.h"
#include "foundation/text/Log.h"
#include "master/exchange/BlockExchangeXMLReader.h"
#include "master/exchange/ImportExportProjectCC.h"
#include "master/exchange/PendingImport.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/ATOptions.h"
#include "master/project/Project.h"

namespace quiltmere::master {
namespace {

constexpr wchar_t kFallbackName[] = L"AT";
constexpr wchar_t kDefaultNameKey[] = L"空三任务";
constexpr int kControlPointsToAdjustBy = 3;

/// When a block without tie points counts as a copy of a completed one.
enum class Posed { WhenItHasAnOrigin, Always };

bool isExchangeFile(const Path& file) {
  return pathExists(file) && lowerCaseExtension(file) == ".xml";
}

/// Null when the file cannot be parsed. The tie points go to the import.
RefPtr<BlockExchangeXMLReader> parse(const Path& file, PendingImport& import) {
  logDebug("BlockExchangeXMLReader File:", file);
  RefPtr<BlockExchangeXMLReader> reader = BlockExchangeXMLReader::Create(file);
  if (!reader || !reader->Parse(&import.TiePointsOfNextDocument())) {
    logError("BlockExchangeXMLReader Parse Failed");
    return nullptr;
  }
  logDebug("BlockExchangeXMLReader finish:");
  return reader;
}

// A document with no block is turned away too, which ImportAT relies on when it reads Blocks[0].
bool hasOneBlock(const BlockExchangeXMLReader& reader, const Path& file) {
  return reader.GetDocument().Blocks.size() == 1 || failToClog("blocks is more than one:", file);
}

/// The name becomes that of folders, and any program may have written it.
std::wstring usableName(const Project& project, const std::wstring& nameInFile) {
  const std::wstring name = trimWhitespace(nameInFile);
  return isPathComponent(name) && project.AcceptsATName(name) ? name : kFallbackName;
}

// Photos are matched to views by ID, and one without a view keeps the depths it had. The ranges
// are only copied here, so they must have been computed before.
void takeDepths(AeroTriangulation& block, const core::Calibration& calibration) {
  block.GetPhotoGroups()->ForEachPhoto([&](Photo& photo) {
    const auto view = calibration.views.Find(photo.GetID());
    if (view == calibration.views.end()) return;
    photo.SetDepths(view->nearDepth, view->medianDepth, view->farDepth);
  });
}

// Check points do not count towards the three. Of five points with three check points only two
// remain, so a geographic block becomes RigidFromGPS and any other keeps its mode. With enough
// control points, being geographic no longer matters.
void choosePositionMode(AeroTriangulation& block, const core::Calibration& calibration) {
  ATOptions* options = block.GetATOptions();
  if (!options) return;
  const auto& points = calibration.controlPoints;
  const auto isControl = [](const auto& point) { return !point.checkPoint; };
  if (std::count_if(points.begin(), points.end(), isControl) >= kControlPointsToAdjustBy) {
    options->SetPositionMode(ATOptions::PositionMode::AdjustFromControlPoint);
  } else if (block.IsGeographic()) {
    options->SetPositionMode(ATOptions::PositionMode::RigidFromGPS);
  }
}

/// The block's flagged tracks that its calibration would hold, which are not copied there: they
/// may be most of the memory.
std::vector<const core::CalibrationPoint*> tracksOf(AeroTriangulation& block,
                                                    const core::Calibration& calibration) {
  // These pointers lead into the block's own tracks, which must not change while the result is in
  // use.
  std::vector<const core::CalibrationPoint*> used;
  used.reserve(block.GetTracks()->size());
  for (const auto& track : *block.GetTracks()) {
    if (track.IsUsed()) used.push_back(&track);
  }
  return calibration.TracksLeftByCleanUp(std::move(used));
}

/// Derives what a block of our own would have from its adjustment.
void finish(AeroTriangulation& block, Posed posed) {
  const RefPtr<core::Calibration> calibration = core::Calibration::Create();
  // The tracks are left out here and handed over by pointer below. If the conversion fails, the
  // list stays empty and the block is not marked completed.
  const bool converted = block.ConvertToCalibration(calibration.get(), FocalLengthRule::Required,
                                                    TrackSelection::None);
  const auto tracks =
      converted ? tracksOf(block, *calibration) : std::vector<const core::CalibrationPoint*>();
  // This has to come before takeDepths, which reads the ranges from the calibration's views.
  calibration->ComputeViewDepthRanges(tracks);
  takeDepths(block, *calibration);

  block.SetCompleted(!tracks.empty());
  if (tracks.empty()) {
    Eigen::Vector2d origin;
    // Always settles the matter without asking for an origin. Otherwise only the success of
    // GetENUOrigin counts, and the origin itself is dropped.
    block.SetCloneCompleted(posed == Posed::Always || block.GetENUOrigin(origin));
  }
  choosePositionMode(block, *calibration);
}

// False means either that the commit gave no block or that the save failed. In the second case the
// block has already been committed and finished.
bool commitAndSave(PendingImport& import, Project& project, const std::wstring& name, Posed posed) {
  AeroTriangulation* block = import.Commit(name);
  if (!block) return false;
  finish(*block, posed);
  return project.Save().Succeeded();
}

}  // namespace

AeroTriangulation* ImportExportProjectCC::GetImportedAT(const Project* project) {
  if (!project) return nullptr;
  for (const auto& block : project->GetATs()) {
    if (!block->IsPhotoGroupOnly()) return block.get();
  }
  return nullptr;
}

bool ImportExportProjectCC::ImportAT(const Path& file, Project* project, const std::wstring& name) {
  if (!project || !isExchangeFile(file)) return false;
  AeroTriangulation* target = GetImportedAT(project);
  auto import = PendingImport::Begin(*project, target);
  auto reader = import ? parse(file, *import) : nullptr;
  if (!reader || !hasOneBlock(*reader, file) ||
      !import->ConvertDocument(reader->GetDocument(), std::nullopt)) {
    return false;
  }
  // For an existing target the caller's name is passed on even when empty. The name in the file
  // serves only a new block for which the caller gave none.
  const std::wstring blockName =
      target || !name.empty() ? name : usableName(*project, reader->GetDocument().Blocks[0].Name);
  reader.reset();
  return commitAndSave(*import, *project, blockName, Posed::WhenItHasAnOrigin);
}

bool ImportExportProjectCC::ImportATs(const std::vector<Path>& files, Project* project,
                                      const std::wstring& name) {
  if (!project || files.empty()) return false;
  AeroTriangulation* target = GetImportedAT(project);
  auto import = PendingImport::Begin(*project, target);
  if (!import) return false;

  int converted = 0;
  for (const Path& file : files) {
    // A path that is missing or not .xml is skipped, whereas a file that cannot be parsed or
    // converted ends the whole import before the commit.
    if (!isExchangeFile(file)) continue;
    const auto reader = parse(file, *import);
    if (!reader || !hasOneBlock(*reader, file)) return false;
    // The number counts converted files, not places in the list: if the second of three paths is
    // skipped, the other two get 0 and 1.
    if (!import->ConvertDocument(reader->GetDocument(), converted++)) {
      return failToClog("Import AT Failed:", file);
    }
  }
  logDebug("Read From XML Finish");
  const std::wstring blockName = name.empty() ? translate(kDefaultNameKey) : name;
  if ((!target && converted == 0) || !commitAndSave(*import, *project, blockName, Posed::Always)) {
    return false;
  }
  logDebug("Import Finish");
  return true;
}

}  // namespace quiltmere::master
