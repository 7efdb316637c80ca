#include "foundation/image/ImageFile.h"
#include "foundation/text/Log.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "master/report/Sections.h"

namespace quiltmere::master {
namespace {

constexpr int kJpegQuality = 90;
/// Where the terms lie in a group's distortion. The camera model holds the tangential terms in the
/// opposite order to the documents that users read and write, which name them P1 and P2.
enum DistortionTerm { kK1 = 0, kK2 = 1, kK3 = 2, kDocumentP2 = 3, kDocumentP1 = 4 };

void writeCameraFacts(Page& page, const PhotoGroup& group) {
  const std::string name = escapeHtml(group.GetName());
  const std::string camera = cameraName(group, "  ");
  const auto& size = group.GetImageSize();
  const CameraType type = group.GetCameraType();
  const auto millimetres = [&](const wchar_t* key, const boost::optional<double>& length) {
    if (length) page.ListRow(label(key), *length, " mm");
  };

  page.Line("<h3>", camera.empty() ? name : " " + camera, "</h3>");
  page.BeginList();
  page.ListRow(label(L"照片组名称:"), name);
  page.ListRow(label(L"照片数量:"), group.GetPhotos().size());
  if (!camera.empty()) page.ListRow(label(L"相机:"), " ", camera);
  page.ListRow(label(L"相机类型:"), type == CameraType::Perspective ? "Perspective"
                                    : type == CameraType::Fisheye   ? "Fisheye"
                                                                    : "");
  page.ListRow(label(L"图片尺寸:"),
               size ? concat(size->x(), "*", size->y()) : figure(std::nullopt));
  millimetres(L"传感器尺寸:", group.GetSensorSize());
  millimetres(L"焦距:", group.GetFocalLengthMM());
  millimetres(L"35等效焦距:", group.GetFocalLength35mm());
  page.EndTable();
}

void writeCalibratedValues(Page& page, const PhotoGroup& group) {
  page.Line("<h3>", label(L"标定结果"), "</h3>");
  page.BeginGrid();
  page.BeginRow();
  page.HeaderCell("");
  page.HeaderCell(label(L"焦距 (mm)"));
  page.HeaderCell(label(L"35等效焦距 (mm)"));
  for (const char* header :
       {"Principal Point X (pixels)", "Principal Point Y (pixels)", "K1", "K2", "K3", "P1", "P2"}) {
    page.HeaderCell(header);
  }
  page.EndRow();

  page.BeginRow();
  page.HeaderCell(label(L"标定值"));
  for (const auto& focalLength : {group.GetFocalLengthMM(), group.GetFocalLength35mm()}) {
    page.Cell(focalLength ? optionalFigure(*focalLength) : "");
  }
  const auto cellsOf = [&](const auto& values, std::initializer_list<int> terms) {
    for (const int i : terms) page.Cell(values ? figure((*values)[i]) : "");
  };
  cellsOf(group.GetPrincipalPoint(), {0, 1});
  cellsOf(group.GetDistortion(), {kK1, kK2, kK3, kDocumentP1, kDocumentP2});
  page.EndRow();
  page.EndTable();
}

void writePicture(Page& page, const RgbImage& image, const Path& file, const char* notSaved) {
  if (!saveImage(file, image.bytes(), image.width(), image.height(), RgbImage::kChannels,
                 kJpegQuality)) {
    logWarning(notSaved);
  }
  page.Line("<tr>\n<td>\n<div style = \"white-space:nowrap;\">");
  page.Line("<img src = \"images/", file.filename(), "\"  alt>");
  page.Line("</div>\n</td>\n</tr>");
}

void writePhotoRow(Page& page, const PhotoGroup& group, const Photo& photo,
                   const ReportStatistics& statistics) {
  page.BeginRow();
  page.Cell(escapeHtml(toForwardSlashes(toPath(photo.GetPhotoFile())).filename().string()));
  page.Cell(escapeHtml(group.GetName()));
  page.Cell(cameraName(group, " "));
  if (const auto found = statistics.photoStatistics.find(photo.GetID());
      found != statistics.photoStatistics.end()) {
    page.Cell(found->second.observations, Page::kLooseCellEnd);
    page.Cell(optionalFigure(found->second.RmsReprojectionError()));
    page.Cell(optionalFigure(found->second.RmsRayDistance()));
  } else {
    for (const char* end : {"</td >", "</td >", "</td>"})
      page.Line("<td class = \"table_header_red\" >", end);
  }
  page.EndRow();
}

}  // namespace

std::string cameraName(const PhotoGroup& group, std::string_view between) {
  const ExifInfo& exif = group.GetExif();
  if (!exif.cameraMaker || !exif.cameraModel) return {};
  return escapeHtml(concat(*exif.cameraMaker, between, *exif.cameraModel));
}

void WriteCalibrationSection(Page& page, const ATReport& report) {
  page.BeginSection("calibration", L"相机标定");
  for (const auto& group : report.GetAT().GetPhotoGroups()->GetGroups()) {
    writeCameraFacts(page, *group);
    writeCalibratedValues(page, *group);
  }
  page.EndSection();
}

void WriteCoverageSection(Page& page, const ATReport& report, const Path& imagesFolder) {
  page.BeginSection("coverage", L"照片重叠度");
  if (const auto& images = report.GetCoverage()) {
    page.Line("<table>");
    writePicture(page, images->coverageImage, imagesFolder / "scene_coverage.jpg",
                 "write coverage image Failed");
    writePicture(page, images->coverageLegendImage, imagesFolder / "scene_scale_coverage.jpg",
                 "write coverage scale image Failed");
    page.Line("<tr>\n<td>\nTop View: X-Y Plane,(X : Right ,Y: Up)\n</td>\n</tr>");
    page.EndTable();
  }
  page.EndSection();
}

void WritePhotosSection(Page& page, const ATReport& report) {
  page.BeginSection("photos", L"相片信息");
  page.BeginGrid();
  page.HeaderRow({L"照片", L"照片组", L"相机", L"连接点个数", L"RMS (pixels)", L"RMS (meters)"});
  for (const auto& group : report.GetAT().GetPhotoGroups()->GetGroups()) {
    for (const auto& photo : group->GetPhotos())
      writePhotoRow(page, *group, *photo, report.GetStatistics());
  }
  page.EndTable();
  page.EndSection();
}

void WriteTiePointSection(Page& page, const ATReport& report) {
  const ReportStatistics& statistics = report.GetStatistics();
  page.BeginSection("tiepoint", L"连接点");
  page.BeginGrid();
  page.Line("<tr class = \"table_header\" colspan=\"6\" >", label(L"连接点"), "</tr>");
  page.HeaderRow({L"连接点数量", L"每个连接点关联照片中位数", L"每个照片包含连接点中位数",
                  L"ReprojError (pixels)", L"RMS (pixels)", L"RMS (meters)"});
  page.BeginRow();
  page.Cell(statistics.tiePointCount);
  page.Cell(statistics.medianPhotosPerTiePoint);
  page.Cell(statistics.medianTiePointsPerPhoto);
  page.Cell(figure(statistics.medianReprojectionError));
  page.Cell(figure(statistics.rmsReprojectionError));
  page.Cell(figure(statistics.rmsRayDistance));
  page.EndRow();
  page.EndTable();
  page.EndSection();
}

}  // namespace quiltmere::master
