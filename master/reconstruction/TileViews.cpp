#include "master/reconstruction/TileViews.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "master/reconstruction/PointHierarchy.h"

namespace quiltmere::master {
namespace {

/// The entry of a pair or triplet set that comes before all which begin with this view.
template <class Entry>
Entry firstEntryOf(std::int32_t viewId) {
  Entry entry;
  std::apply([](auto&... ids) { ((ids = std::numeric_limits<std::int32_t>::min()), ...); }, entry);
  std::get<0>(entry) = viewId;
  return entry;
}

}  // namespace

TileViewSelector::TileViewSelector(const core::CameraViews& views, const core::GraphCameras& graph)
    : views_(views), graph_(graph), frustums_(views.begin(), views.end()) {}

bool TileViewSelector::SharePoint(const PointHierarchy& points,
                                  std::initializer_list<std::size_t> positions) const {
  const auto inAll = [&](const auto& test) {
    return std::all_of(positions.begin(), positions.end(), test);
  };
  return points.Any(
      [&](const BoundingBox3D& box) {
        return inAll([&](std::size_t view) { return frustums_[view].OverlapsBox(box); });
      },
      [&](const Eigen::Vector3d& point) {
        return inAll(
            [&](std::size_t view) { return isPointVisible(views_.elements()[view], point); });
      });
}

template <class Entry>
void TileViewSelector::SelectEntries(const std::set<Entry>& all, const PointHierarchy& points,
                                     const core::CameraViews& tileViews,
                                     std::set<Entry>& selected) const {
  const auto entersTile = [&](auto... ids) {
    return (tileViews.Contains(ids) && ...) &&
           SharePoint(points, {static_cast<std::size_t>(views_.Find(ids) - views_.begin())...});
  };
  for (const core::CameraView& view : tileViews) {
    auto entry = all.lower_bound(firstEntryOf<Entry>(view.id));
    for (; entry != all.end() && std::get<0>(*entry) == view.id; ++entry) {
      if (std::apply(entersTile, *entry)) selected.insert(*entry);
    }
  }
}

TileViews TileViewSelector::Select(std::vector<Eigen::Vector3d> points) const {
  const PointHierarchy hierarchy(std::move(points));
  TileViews tile;
  for (std::size_t position = 0; position < views_.size(); ++position) {
    if (SharePoint(hierarchy, {position})) tile.views.Insert(views_.elements()[position]);
  }
  SelectEntries(graph_.viewPairs, hierarchy, tile.views, tile.graph.viewPairs);
  SelectEntries(graph_.extraViewPairs, hierarchy, tile.views, tile.graph.extraViewPairs);
  SelectEntries(graph_.viewTriplets, hierarchy, tile.views, tile.graph.viewTriplets);
  return tile;
}

}  // namespace quiltmere::master
