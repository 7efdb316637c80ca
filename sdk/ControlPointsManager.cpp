/*
 * Turns a control point document into SDK handles: the model layer reads it into its own points,
 * which are then wrapped and appended to the caller's list.
 */
#include <quiltmereSDK/ControlPointsManager.h>

#include "master/project/AeroTriangulation.h"
#include "master/project/ControlPoints.h"
#include "sdk/ControlPointDocument.h"
#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

bool ControlPointsManager::ParseControlPoints(const std::wstring& file,
                                              std::vector<SmartPtr<ControlPoint>>& points) {
  return guarded([&] {
    const master::AeroTriangulation* block = model()->GetOwner();
    std::vector<RefPtr<master::ControlPoint>> read;
    const bool whole = quiltmere::readControlPointDocument(
        quiltmere::toPath(file), block ? block->GetPhotoGroups() : nullptr, read);
    // Runs whatever the read returned, so the points read before a failure still reach the caller
    // along with the false result.
    appendHandles(points, read);
    return whole;
  });
}

}  // namespace quiltmereSDK
