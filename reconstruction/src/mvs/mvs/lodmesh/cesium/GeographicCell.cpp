/*
 * Finds the grid cell of a point by dividing its angles by the cell's angle and truncating toward
 * zero.
 */
#include "mvs/lodmesh/cesium/GeographicCell.h"

#include "core/geodesy/Angles.h"
#include "foundation/text/Numbers.h"

namespace quiltmere::mvs {

GeographicCell GeographicCell::At(std::int32_t level, double longitude, double latitude) {
  const double cellAngle = core::kPi / std::exp2(level);
  const auto count = [&](double degrees) {
    return truncateTo<std::int32_t>(core::toRadians(degrees) / cellAngle).value_or(0);
  };
  // At level 3 a cell spans 22.5 degrees, so longitude 114 and latitude -30 give column 5 and row
  // -1, in the folder "3/-1".
  return {level, count(latitude), count(longitude)};
}

Path GeographicCell::Folder() const { return Path(std::to_string(level)) / std::to_string(row); }

}  // namespace quiltmere::mvs
