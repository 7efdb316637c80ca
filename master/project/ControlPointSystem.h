#pragma once

#include "core/geodesy/SpatialReferenceManager.h"
#include "master/project/ControlPoint.h"

namespace quiltmere::master {

/// The registered system of a control point's position, or null. The point's text goes before its
/// key, since clients can set only the text.
inline const core::SpatialReference* systemOf(const ControlPoint& point) {
  auto* manager = core::SpatialReferenceManager::Instance();
  return point.GetSRSWKT().empty() ? manager->Find(point.GetSRSId())
                                   : manager->GetOrCreate(point.GetSRSWKT(), L"");
}

}  // namespace quiltmere::master
