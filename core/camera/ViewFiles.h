#pragma once

#include <cstdint>

#include "core/camera/CameraView.h"
#include "core/camera/GraphCameras.h"
#include "foundation/platform/Path.h"

// The enciphered files from which the engines take camera views and the view graph. A writer that
// fails leaves the old file in place. A reader replaces its result, or gives false and leaves it
// alone when the file is missing, foreign, cut short or damaged.

namespace quiltmere::core {

bool writeCameraViews(const CameraViews& views, const Path& file);
/// Moves each view `level` steps up the image pyramid.
bool readCameraViews(CameraViews& views, const Path& file, std::int32_t level = 0);

bool writeGraphCameras(const GraphCameras& graph, const Path& file);
bool readGraphCameras(GraphCameras& graph, const Path& file);

}  // namespace quiltmere::core
