#pragma once

#include "master/report/ATReport.h"
#include "master/report/Page.h"

// The parts of the report's page, in their order.

namespace quiltmere::master {

class PhotoGroup;

/// The maker and the model, escaped; empty unless the group knows both.
std::string cameraName(const PhotoGroup& group, std::string_view between);

/// Up to the opening of the body.
void WriteHead(Page& page);
void WriteContents(Page& page);
void WriteProjectSection(Page& page, const ATReport& report);
void WriteCalibrationSection(Page& page, const ATReport& report);
/// Also saves the pictures, into the folder "images" beside the page.
void WriteCoverageSection(Page& page, const ATReport& report, const Path& imagesFolder);
void WritePhotosSection(Page& page, const ATReport& report);
void WriteTiePointSection(Page& page, const ATReport& report);
void WriteControlPointSection(Page& page, const ATReport& report);

}  // namespace quiltmere::master
