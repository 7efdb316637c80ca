#pragma once

#include <functional>

#include "master/exchange/ImportExportProjectCC.h"
#include "master/exchange/Records.h"

// Single objects of the project model as records of a document, without anything that depends on
// the document's reference systems.

namespace quiltmere::master {

class ControlPoint;
class Photo;

/// Says who wrote the document.
BlocksExchange::Block makeBlockRecord(const std::wstring& name);

/// The camera, without photos.
BlocksExchange::Photogroup makeGroupRecord(const PhotoGroup& group, const ATExportOptions& options);

/// Without poses.
BlocksExchange::Photo makePhotoRecord(const Photo& photo);

/// With the measurements in those photos that `isExported`.
BlocksExchange::ControlPoint makeControlPointRecord(const ControlPoint& point,
                                                    const std::function<bool(int)>& isExported);

/// Stores a rotation that leads to the model's camera axes, in the axes and form of the options.
void setRotation(BlocksExchange::Pose& pose, const Eigen::Matrix3d& rotation,
                 const ATExportOptions& options);

}  // namespace quiltmere::master
