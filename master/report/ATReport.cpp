#include "master/report/ATReport.h"

#include "core/camera/Calibration.h"
#include "core/camera/TrackPoint.h"
#include "core/geodesy/SRSTransformation.h"
#include "core/geodesy/WGS84Ellipsoid.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"
#include "master/project/ATOptions.h"
#include "master/project/AeroTriangulation.h"
#include "master/report/CoverageGrid.h"
#include "master/report/Sections.h"
#include "master/tiling/TrackBoundingBox.h"

namespace quiltmere::master {
namespace {

using core::SRSTransformation;

constexpr std::chrono::seconds kCopyTimeout{120};

void logStep(const char* step) { logToClog(LogLevel::Info, step); }

/// The block's flagged tracks that its calibration would hold. They stay in the block, whose tie
/// points may be most of the memory.
ReportTracks tracksOf(AeroTriangulation& block, const core::Calibration& calibration) {
  std::vector<const core::CalibrationPoint*> used;
  used.reserve(block.GetTracks()->size());
  for (const auto& track : *block.GetTracks()) {
    if (track.IsUsed()) used.push_back(&track);
  }
  return {calibration.TracksLeftByCleanUp(std::move(used)), false};
}

/// The box of the tracks' positions, moved by `transformation` when there is one, without a copy
/// of them.
quiltmereSDK::BoundingBox3D boxOfTracks(const ReportTracks& tracks,
                                        const SRSTransformation* transformation) {
  const auto positionAt = [&tracks](std::size_t i) { return tracks.tracks[i]->position; };
  return boxOfFinitePoints(tracks.tracks.size(), positionAt, transformation);
}

quiltmereSDK::BoundingBox3D ComputeROI(AeroTriangulation& block, const ReportTracks& tracks) {
  if (!block.IsGeographic()) {
    return completeTrackBoundingBox(boxOfTracks(tracks, nullptr), Eigen::Vector3d::Ones(), nullptr,
                                    nullptr, false);
  }

  Eigen::Vector2d origin;
  if (!block.GetENUOrigin(origin)) return {};
  const std::string utm = core::getUtmEpsgCode(origin[0], origin[1]);
  const auto utmFromEcef = core::makeTransformation(core::kEcefDefinition, utm);
  const auto utmFromEnu =
      core::makeTransformation(core::makeENUDefinition(origin[0], origin[1]), utm);
  const RefPtr<SRSTransformation> enuFromUtm = utmFromEnu ? utmFromEnu->Reverse() : nullptr;
  if (!utmFromEcef || !enuFromUtm) return {};

  const Eigen::Vector3d originInUtm = utmFromEnu->Transform(Eigen::Vector3d::Zero());
  const Eigen::Array3d metresPerUnit(enuFromUtm->GetXScale(originInUtm).value_or(1),
                                     enuFromUtm->GetYScale(originInUtm).value_or(1),
                                     enuFromUtm->GetZScale(originInUtm).value_or(1));
  boost::optional<double> finest, resolution, coarsest;
  block.GetResolutionRange(finest, resolution, coarsest);
  return completeTrackBoundingBox(boxOfTracks(tracks, utmFromEcef.get()),
                                  resolution.value_or(0) / metresPerUnit, nullptr, nullptr, true);
}

std::optional<CoverageImages> ComputeSceneCoverage(AeroTriangulation& block,
                                                   const core::Calibration& calibration,
                                                   const ReportTracks& tracks) {
  logDebug("Compute Scene Coverage Image");
  RefPtr<SRSTransformation> enuFromEcef;
  if (block.IsGeographic()) {
    Eigen::Vector2d origin;
    if (!block.GetENUOrigin(origin)) return std::nullopt;
    enuFromEcef = core::makeTransformation(core::kEcefDefinition,
                                           core::makeENUDefinition(origin[0], origin[1]));
    if (!enuFromEcef) return std::nullopt;
  }
  const auto grid = makeGroundGrid(calibration, tracks, enuFromEcef.get());
  if (!grid) return std::nullopt;
  logDebug("Set coverage image color");
  return drawCoverage(countCoverage(*grid, makeCoverageViews(calibration, enuFromEcef.get())));
}

}  // namespace

ATReport::ATReport(AeroTriangulation* block) : at_(block) {}

ATReport::~ATReport() = default;

ATReport* ATReport::Create(AeroTriangulation* block) {
  if (!block) return nullptr;
  RefPtr<ATReport> report = new ATReport(block);
  logStep("begin ComputeRMSStatistics");
  if (!report->ComputeRMSStatistics()) return nullptr;
  logStep("end ComputeRMSStatistics");
  return report.release();
}

bool ATReport::ComputeRMSStatistics() {
  logStep("Load AT");
  if (!at_->Load().Succeeded()) return fail("load data failed");
  logStep("AeroTriangulation to Calibration");
  const RefPtr<core::Calibration> calibration = core::Calibration::Create();
  if (!at_->ConvertToCalibration(calibration.get(), FocalLengthRule::GuessWhenMissing,
                                 TrackSelection::None)) {
    return fail("AeroTriangulation to Calibration failed");
  }
  const ReportTracks tracks = tracksOf(*at_, *calibration);
  logStep("ComputeROI");
  const auto region = ComputeROI(*at_, tracks);
  logStep("compute track rms");
  statistics_ = computeTiePointStatistics(*calibration, tracks);
  statistics_.roi = region;
  controlPointStatistics_ = ComputeControlPointStatistics(*calibration);
  coverage_ = ComputeSceneCoverage(*at_, *calibration, tracks);
  return true;
}

bool ATReport::WriteHTML(const Path& file) const {
  const Path folder = absolutePath(file).parent_path();
  const Path icons = folder / "icons";
  const Path images = folder / "images";
  for (const Path& needed : {folder, icons, images}) {
    if (!createDirectoriesQuietly(needed)) return fail("Cannot create dir: ", needed);
  }
  for (const char* arrow : {"up.png", "down.png"}) {
    copyFileWithRetry(getModuleDirectory() / "resources/icon" / arrow, icons / arrow,
                      IfExists::Replace, kCopyTimeout);
  }

  logStep("begin  Write HTML");
  // A folder in the page's place would fail the final rename, after the whole page was written.
  if (isFolder(file)) return fail("Cannot create ", file, ": a folder has that name");
  const bool written = replaceFile(file, [&](std::ostream& stream) {
    Page page(stream);
    WritePage(page, images);
    return true;
  });
  if (!written) return fail("Cannot create ", file);
  logStep("end write HTML");
  return true;
}

void ATReport::WritePage(Page& page, const Path& imagesFolder) const {
  WriteHead(page);
  WriteContents(page);
  WriteProjectSection(page, *this);
  logStep("write Camera Calibration");
  WriteCalibrationSection(page, *this);
  logStep("write Scene Coverage");
  WriteCoverageSection(page, *this, imagesFolder);
  logStep("write photo Calibration");
  WritePhotosSection(page, *this);
  logStep("end write photo Calibration");
  WriteTiePointSection(page, *this);
  if (!at_->GetControlPointList().empty()) {
    WriteControlPointSection(page, *this);
  } else if (const ATOptions* options = at_->GetATOptions()) {
    logToClog(LogLevel::Info, "PositionMode:", options->GetPositionMode(),
              ",not output controlpoints");
  }
  page.Line("</body>\n</html>");
}

}  // namespace quiltmere::master
