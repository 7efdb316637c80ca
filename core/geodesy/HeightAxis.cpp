/*
 * Asks PROJ for the unit of a system's last axis, and whether its heights can be taken to the
 * ellipsoid with the grids at hand. The system passes from GDAL to PROJ as WKT text and, when
 * compound, is cut down to its vertical part before it is questioned. All PROJ objects sit in
 * handles that free them, and findHeightAxis makes their context first, so that it is destroyed
 * last.
 */
#include "core/geodesy/HeightAxis.h"

#include <memory>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <ogr_spatialref.h>
#include <proj.h>

namespace quiltmere::core {
namespace {

// A unique_ptr calls this only for a pointer that is not null, so the result of a failed call can
// be held like any other.
template <auto kDestroy>
struct Destroyer {
  template <class T>
  void operator()(T* handle) const {
    kDestroy(handle);
  }
};

template <class T, auto kDestroy>
using Handle = std::unique_ptr<T, Destroyer<kDestroy>>;

using Context = Handle<PJ_CONTEXT, proj_context_destroy>;
using Object = Handle<PJ, proj_destroy>;
using ObjectList = Handle<PJ_OBJ_LIST, proj_list_destroy>;
using Search = Handle<PJ_OPERATION_FACTORY_CONTEXT, proj_operation_factory_context_destroy>;

/// A silent context that looks for files where GDAL's contexts do.
Context makeContext() {
  Context context(proj_context_create());
  proj_log_level(context.get(), PJ_LOG_NONE);
  // Takes over the list, which the caller of OSRGetPROJSearchPaths has to free.
  const CPLStringList paths(OSRGetPROJSearchPaths());
  proj_context_set_search_paths(context.get(), paths.size(), paths.List());
  return context;
}

Object toProj(PJ_CONTEXT* context, const OGRSpatialReference& reference) {
  const char* const options[] = {"FORMAT=WKT2_2019", nullptr};
  char* text = nullptr;
  reference.exportToWkt(&text, options);
  const Handle<char, VSIFree> wkt(text);
  return Object(wkt ? proj_create(context, wkt.get()) : nullptr);
}

/// The vertical part of a compound system; any other system as it is.
Object partWithHeights(PJ_CONTEXT* context, Object system) {
  if (proj_get_type(system.get()) != PJ_TYPE_COMPOUND_CRS) return system;
  // Part 0 of a compound system is the horizontal one, part 1 the vertical one.
  return Object(proj_crs_get_sub_crs(context, system.get(), 1));
}

std::string lastAxisUnit(PJ_CONTEXT* context, const PJ* system) {
  // A bound system wraps another together with a transformation and has no axes of its own, so the
  // question goes to the system inside, which may be compound in turn.
  if (proj_get_type(system) == PJ_TYPE_BOUND_CRS) {
    Object base(proj_get_source_crs(context, system));
    return lastAxisUnit(context, partWithHeights(context, std::move(base)).get());
  }
  const Object axes(proj_crs_get_coordinate_system(context, system));
  const char* unit = "unknown";
  // The last axis is number 2 of three, or number 0 of a lone height axis.
  proj_cs_get_axis_info(context, axes.get(), proj_cs_get_axis_count(context, axes.get()) - 1,
                        nullptr, nullptr, nullptr, nullptr, &unit, nullptr, nullptr);
  return unit;
}

/// Every way that PROJ knows from these heights to the ellipsoid, whether it can run or not.
ObjectList waysToEllipsoid(PJ_CONTEXT* context, const PJ* verticalSystem) {
  const Object wgs84(proj_create(context, "EPSG:4979"));
  const Search search(proj_create_operation_factory_context(context, nullptr));
  // Ways whose grids are missing must stay in the list, or CheckVerticalGrids could not tell a
  // missing grid from none needed.
  proj_operation_factory_context_set_grid_availability_use(context, search.get(),
                                                           PROJ_GRID_AVAILABILITY_IGNORED);
  proj_operation_factory_context_set_spatial_criterion(context, search.get(),
                                                       PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
  return ObjectList(proj_create_operations(context, verticalSystem, wgs84.get(), search.get()));
}

/// True when some way to the ellipsoid has all its grids, or none of them uses any.
bool CheckVerticalGrids(PJ_CONTEXT* context, const PJ* verticalSystem) {
  const ObjectList ways = waysToEllipsoid(context, verticalSystem);
  const int count = ways ? proj_list_get_count(ways.get()) : 0;
  bool needsGrid = false;
  for (int index = 0; index < count; ++index) {
    const Object way(proj_list_get(context, ways.get(), index));
    if (proj_coordoperation_get_grid_used_count(context, way.get()) == 0) continue;
    if (proj_coordoperation_is_instantiable(context, way.get())) return true;
    // With one way that uses no grid and another whose grid is absent, the answer is false: the
    // first does not make up for the second.
    needsGrid = true;
  }
  return !needsGrid;
}

}  // namespace

std::optional<HeightAxis> findHeightAxis(const OGRSpatialReference& reference) {
  if (reference.GetAxesCount() == 2 || reference.IsGeocentric()) return std::nullopt;
  const Context context = makeContext();
  const Object system = partWithHeights(context.get(), toProj(context.get(), reference));
  if (!system) return std::nullopt;
  return HeightAxis{lastAxisUnit(context.get(), system.get()),
                    reference.IsVertical() && !CheckVerticalGrids(context.get(), system.get())};
}

}  // namespace quiltmere::core
