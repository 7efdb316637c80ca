/*
 * Exposes a point cloud: its coordinate system, colour and intensity settings, resolutions, bounds
 * and scans. All of these are kept in the model object, so several handles to one cloud see the
 * same values. The numeric and boolean properties are forwarded unguarded; setting the coordinate
 * system, listing the scans and saving are guarded. Only saving adds a check of its own.
 */
#include "core/pointcloud/PointCloud.h"

#include <quiltmereSDK/PointCloud.h>

#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

// The reference points into the model, so copy the text if it has to survive a later SetSRS or the
// cloud itself.
const std::string& PointCloud::GetSRS() const { return model()->GetSRS(); }

void PointCloud::SetSRS(const std::string& definition) {
  guarded([&] { model()->SetSRS(definition); });
}

PointCloud::ColorMode PointCloud::GetColorMode() {
  // The model handles the mode as a plain number, so both directions cast, and the values of the
  // SDK enum must stay in step with the model's.
  return static_cast<ColorMode>(model()->GetColorMode());
}

void PointCloud::SetColorMode(ColorMode mode) {
  model()->SetColorMode(static_cast<std::int32_t>(mode));
}

bool PointCloud::GetHasColor() const { return model()->GetHasColor(); }

void PointCloud::SetHasColor(bool value) { model()->SetHasColor(value); }

bool PointCloud::GetHasIntensity() const { return model()->GetHasIntensity(); }

void PointCloud::SetHasIntensity(bool value) { model()->SetHasIntensity(value); }

// The minimum, mean, median and maximum resolutions are forwarded separately. This layer neither
// derives one from another nor compares them.
double PointCloud::GetMinResolution() const { return model()->GetMinResolution(); }

void PointCloud::SetMinResolution(double value) { model()->SetMinResolution(value); }

double PointCloud::GetMeanResolution() const { return model()->GetMeanResolution(); }

void PointCloud::SetMeanResolution(double value) { model()->SetMeanResolution(value); }

double PointCloud::GetMedianResolution() const { return model()->GetMedianResolution(); }

void PointCloud::SetMedianResolution(double value) { model()->SetMedianResolution(value); }

double PointCloud::GetMaxResolution() const { return model()->GetMaxResolution(); }

void PointCloud::SetMaxResolution(double value) { model()->SetMaxResolution(value); }

BoundingBoxImpl<Eigen::Vector3d> PointCloud::GetBoundingBox() { return model()->GetBoundingBox(); }

void PointCloud::SetBoundingBox(const BoundingBoxImpl<Eigen::Vector3d>& value) {
  model()->SetBoundingBox(value);
}

std::uint64_t PointCloud::GetNumPoints() const { return model()->GetNumPoints(); }

std::vector<SmartPtr<PointCloudScan>> PointCloud::GetScans() {
  return guarded([&] { return wrapAll<PointCloudScan>(model()->GetScans()); });
}

bool PointCloud::SaveAsPly(const boost::filesystem::path& file) {
  return guarded([&] {
    // Every scan is checked before anything is written, so one scan without positions among three
    // stops the whole save and no partial file is begun. A cloud with no scans at all passes this
    // loop, and the model decides.
    for (const auto& scan : model()->GetScans()) {
      if (scan->GetPoints().positions.empty()) return fail("scan is empty");
    }
    return model()->SaveAsPly(file);
  });
}

}  // namespace quiltmereSDK
