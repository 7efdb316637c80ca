#pragma once

#include <vector>

#include "General/Common/RefPtr.h"
#include "foundation/platform/Path.h"
#include "master/project/ControlPoint.h"

namespace quiltmere {

namespace master {
class PhotoGroups;
}

/// Appends the points of a "ControlPointsData" document, with those of their measurements that lie
/// in photos of `groups`, which may be null. `ControlPointsManager` describes the document, and
/// what a failure leaves appended.
bool readControlPointDocument(const Path& file, const master::PhotoGroups* groups,
                              std::vector<RefPtr<master::ControlPoint>>& points);

}  // namespace quiltmere
