/*
 * Writes the report's first section: a table about the project and its photos, then one about the
 * quality of the calibration. `WriteProjectSection` counts the photos once and hands the counts to
 * both tables, so their figures agree. The helpers above it turn a value into the text of one
 * cell, and `Page` puts that text into rows. A figure that cannot be given mostly shows as "--"
 * instead of stopping the report.
 */
#include "master/photo/PhotoGroups.h"
#include "master/project/ATOptions.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"
#include "master/report/RunTimes.h"
#include "master/report/Sections.h"

namespace quiltmere::master {
namespace {

/// The map scale's denominator for a ground resolution of one metre.
constexpr double kScalePerMetre = 3000;

// `calibrated` never exceeds `total`, so their difference can stand as the number of failed
// photos.
struct PhotoCounts {
  int total = 0;
  int calibrated = 0;
};

// A photo counts as calibrated when it has a rotation; the bool adds 0 or 1.
PhotoCounts countPhotos(const AeroTriangulation& block) {
  PhotoCounts counts;
  block.GetPhotoGroups()->ForEachPhoto([&](const Photo& photo) {
    ++counts.total;
    counts.calibrated += photo.HasRotation();
  });
  return counts;
}

// The area is that of the ground plan, x times y; the height is left out. A region of 200 by 100
// gives 20000.
std::string sceneSize(const quiltmereSDK::BoundingBox3D& region) {
  if (!region.IsValid()) return figure(std::nullopt);
  const Eigen::Vector3d size = region.max - region.min;
  return concat(size.x(), " * ", size.y(), label(L"面积"), ":", size.x() * size.y());
}

/// A ground resolution in metres, in the unit that suits its size. A local frame is metric too: it
/// is laid out in metres from the photos' positions or the control points.
std::string resolutionText(double resolution) {
  constexpr double kLeastInMetres = 0.5;
  constexpr double kLeastInCentimetres = 0.05;
  // Both limits belong to the smaller unit: 0.5 gives "50 cm" and 0.05 gives "50 mm", while 0.6
  // stays in metres.
  if (resolution > kLeastInMetres) return concat(resolution, " meters");
  return resolution > kLeastInCentimetres ? concat(100 * resolution, " cm")
                                          : concat(1000 * resolution, " mm");
}

std::string cameraList(const AeroTriangulation& block) {
  std::string list;
  for (const auto& group : block.GetPhotoGroups()->GetGroups()) {
    const std::string camera = cameraName(*group, " ");
    // A group without a camera name gets no line, so this list can be shorter than the group count
    // in the same table.
    if (!camera.empty()) list += concat(escapeHtml(group->GetName()), " : ", camera, "<br>");
  }
  return list;
}

// The first line is the sum of the other four. A new stage needs a line of its own and a place in
// that sum.
std::string runTimeList(const ReportRunTimes& times) {
  const std::pair<const wchar_t*, ReportRunTimes::Duration> lines[] = {
      {L"总计:",
       times.featureExtraction + times.imageSimilarity + times.featureMatching + times.adjustment},
      {L"特征提取:", times.featureExtraction},
      {L"图像相似性:", times.imageSimilarity},
      {L"特征匹配:", times.featureMatching},
      {L"调整:", times.adjustment}};
  std::string list;
  for (const auto& [key, duration] : lines)
    list += concat(label(key), escapeHtml(formatDuration(duration)), "<br>");
  return list;
}

void WriteProjectSummary(Page& page, const ATReport& report, const PhotoCounts& photos) {
  const AeroTriangulation& block = report.GetAT();
  boost::optional<double> finest, resolution, coarsest;
  // Fills all three values, of which only the middle one is printed; it may stay empty, hence the
  // fallbacks below.
  block.GetResolutionRange(finest, resolution, coarsest);

  page.BeginList();
  page.ListRow(label(L"工程名:"),
               block.GetProject() ? escapeHtml(block.GetProject()->GetName()) : "");
  page.ListRow(label(L"相机组个数:"), block.GetPhotoGroups()->GetGroups().size());
  page.ListRow(label(L"总照片量:"), photos.total);
  page.ListRow(label(L"标定成果照片量:"), photos.calibrated);
  page.ListRow(label(L"标定失败照片量:"), photos.total - photos.calibrated);
  page.ListRow(label(L"场景大小:"), sceneSize(report.GetStatistics().roi));
  // 0.03 reads "30 mm/pixel"; without a resolution the cell shows "0 mm/pixel".
  page.ListRow(label(L"平均分辨率:"), resolutionText(resolution.value_or(0)), "/pixel");
  // A resolution of 0.05 gives 1 : 150.
  if (block.IsGeographic())
    page.ListRow(label(L"比例:"), "1 : ", resolution ? *resolution * kScalePerMetre : 1);
  page.ListRow(label(L"相机型号:"), cameraList(block));
  // The row is left out altogether when the block has no run times.
  if (const auto times = GetRunTimes(block)) page.ListRow(label(L"运行时间:"), runTimeList(*times));
  page.EndTable();
}

void WriteQualitySummary(Page& page, const ATReport& report, const PhotoCounts& photos) {
  const ReportStatistics& statistics = report.GetStatistics();
  const ATOptions* options = report.GetAT().GetATOptions();
  std::optional<double> percent;
  // Without photos the percentage stays empty and prints as "--", which avoids a division by zero.
  // Starting from 100.0 keeps the division out of integers: 45 of 60 gives 75, not 0.
  if (photos.total > 0) percent = 100.0 * photos.calibrated / photos.total;

  page.Line("<h3>", label(L"质量简报"), "</h3>");
  page.BeginList();
  page.ListRow(label(L"数据集:"), photos.calibrated, "/", photos.total, " ", label(L"成功标定"),
               "(", figure(percent), "%)");
  page.ListRow(label(L"图片下采样倍数") + ":",
               options ? figure(options->GetSamplingFactor()) : figure(std::nullopt));
  page.ListRow(label(L"连接点:"), statistics.tiePointCount, " ", label(L"中位数"), ":",
               statistics.medianTiePointsPerPhoto);
  page.ListRow("RMS:", figure(statistics.rmsReprojectionError), " pixels");
  page.EndTable();
}

}  // namespace

// Both tables lie between `BeginSection` and `EndSection`, so the arrow hides them together. The
// id is the one the contents list links to.
void WriteProjectSection(Page& page, const ATReport& report) {
  const PhotoCounts photos = countPhotos(report.GetAT());
  page.BeginSection("project", L"工程概述");
  WriteProjectSummary(page, report, photos);
  WriteQualitySummary(page, report, photos);
  page.EndSection();
}

}  // namespace quiltmere::master
