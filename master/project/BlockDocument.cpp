#include "foundation/text/TreeFields.h"
#include "master/photo/PhotoGroups.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/ATOptions.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/BlockOrigin.h"
#include "master/project/ControlPoints.h"
#include "master/project/TiePoints.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {
namespace {

constexpr char kUnusedIdKey[] = "UnusedId";

/// Leaves the value as it is when the key is missing: the project's document may have given one.
void readIfPresent(const Tree& node, std::string_view key, boost::optional<std::wstring>& value) {
  if (findChild(node, key)) readPtreeValue(node, key, value);
}

}  // namespace

template <class Fields, class Self>
void AeroTriangulation::ListState(Fields& fields, Self& block) {
  ListIdentity(fields, block, Alias::Stored);
  fields("CreatedTime", block.createdTime_);
  fields("LastModifiedTime", block.lastModifiedTime_);
  fields("PositioningType", block.positioningType_);
  fields("CameraUpdated", block.cameraUpdated_);
  fields("Completed", block.completed_);
  fields("CloneCompleted", block.cloneCompleted_);
  fields("TrackPointSize", block.trackPointSize_);
}

bool readTree(const Tree& node, AeroTriangulation& block) {
  FieldReader fields(node);
  block.positioningType_ = PositioningType::Geographic;
  block.trackPointSize_ = 1;
  AeroTriangulation::ListState(fields, block);
  readIfPresent(node, "JobId", block.jobId_);
  readIfPresent(node, "JobFeedbackPath", block.jobFeedbackPath_);
  if (std::string text; readTreeValue(node, "ENUOrigin", text)) {
    if (const auto origin = parseOrigin(text)) block.enuOrigin_ = origin;
  }

  block.photoGroups_ = PhotoGroups::Create(&block);
  fields("PhotoGroups", *block.photoGroups_);
  fields("ControlPoints", *block.controlPoints_);
  fields("TiePoints", *block.tiePoints_);
  for (const auto& [key, child] : node) {
    if (int id = 0; key == kUnusedIdKey && readNodeValue(child, id)) block.unusedIds_.insert(id);
    if (key == Reconstruction::kElementName) {
      readTree(child, *block.reconstructions_.emplace_back(new Reconstruction(L"", &block)));
    }
  }
  if (block.options_) fields("ATOptions", *block.options_);
  if (findChild(node, "PointClouds")) {
    block.pointClouds_ = PointClouds::Create(block.GetProject());
    fields("PointClouds", *block.pointClouds_);
  }
  fields("ATType", block.atType_);
  fields("ImagePathModifiedTime", block.imagePathModifiedTime_);
  return true;
}

void writeTree(Tree& node, const AeroTriangulation& block) {
  FieldWriter fields(node);
  AeroTriangulation::ListState(fields, block);
  fields("JobId", block.jobId_);
  fields("JobFeedbackPath", block.jobFeedbackPath_);
  if (block.options_) fields("ATOptions", *block.options_);
  if (block.pointClouds_) fields("PointClouds", *block.pointClouds_);
  if (block.enuOrigin_) fields("ENUOrigin", formatOrigin(*block.enuOrigin_));
  fields("PhotoGroups", *block.photoGroups_);
  fields("ControlPoints", *block.controlPoints_);
  fields("TiePoints", *block.tiePoints_);
  for (const auto& reconstruction : block.reconstructions_) {
    fields(Reconstruction::kElementName, *reconstruction);
  }
  for (const int id : block.unusedIds_) fields(kUnusedIdKey, id);
  fields("ATType", block.atType_);
  fields("ImagePathModifiedTime", block.imagePathModifiedTime_);
}

}  // namespace quiltmere::master
