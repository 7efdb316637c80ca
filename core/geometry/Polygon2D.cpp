/*
 * Grows polygons outward with the GEOS C library, and closes, cleans and resets their rings.
 * `Buffer` creates a `Geos` object for the one call, turns the polygon into a GEOS geometry,
 * buffers that and reads the result back into plain rings. The geometries are freed through that
 * object's context, so it has to outlive them. A step that yields null makes the whole call return
 * `boost::none`.
 */
#include <cmath>
#include <memory>

#include <quiltmereSDK/Polygon2D.h>

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

namespace quiltmereSDK {
namespace {

constexpr std::size_t kMinRingPoints = 3;
// A full circle around a corner would thus get 32 segments.
constexpr int kSegmentsPerQuarterCircle = 8;

/// One use of GEOS, which shares nothing with others. Its errors show as null results.
class Geos {
 public:
  struct Destroyer {
    void operator()(GEOSGeometry* geometry) const { GEOSGeom_destroy_r(context, geometry); }
    GEOSContextHandle_t context;
  };
  using Geometry = std::unique_ptr<GEOSGeometry, Destroyer>;

  Geos() = default;
  ~Geos() { GEOS_finish_r(context_); }
  // A copy would finish the same context a second time.
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  Geometry MakePolygon(const Polygon2D& polygon) const {
    Geometry shell = MakeRing(polygon.GetExternalRing());
    if (!shell) return Own(nullptr);
    std::vector<Geometry> holes;
    for (const LinearRing2D& ring : polygon.GetInternalRings()) {
      // A hole with fewer than three points encloses nothing and is skipped, while a longer one
      // that cannot be built fails the whole polygon.
      if (ring.points.size() < kMinRingPoints) continue;
      holes.push_back(MakeRing(ring));
      if (!holes.back()) return Own(nullptr);
    }
    // GEOS takes over the shell and the holes, but not this array. Ownership is released only once
    // all rings exist, so the early returns above still free what was made.
    std::vector<GEOSGeometry*> handedOver(holes.size());
    for (std::size_t i = 0; i < holes.size(); ++i) handedOver[i] = holes[i].release();
    return Own(
        GEOSGeom_createPolygon_r(context_, shell.release(), handedOver.data(), handedOver.size()));
  }

  Geometry Buffer(const GEOSGeometry& geometry, double distance) const {
    return Own(GEOSBuffer_r(context_, &geometry, distance, kSegmentsPerQuarterCircle));
  }

  boost::optional<Polygon2D> ReadPolygon(const GEOSGeometry& geometry) const {
    // GEOS can also return other types, such as a multipolygon, which one `Polygon2D` cannot hold.
    if (GEOSGeomTypeId_r(context_, &geometry) != GEOS_POLYGON) return boost::none;
    Polygon2D polygon;
    polygon.GetExternalRing() = ReadRing(GEOSGetExteriorRing_r(context_, &geometry));
    const int holeCount = GEOSGetNumInteriorRings_r(context_, &geometry);
    for (int i = 0; i < holeCount; ++i) {
      polygon.GetInternalRings().push_back(
          ReadRing(GEOSGetInteriorRingN_r(context_, &geometry, i)));
    }
    return polygon;
  }

 private:
  Geometry Own(GEOSGeometry* geometry) const { return {geometry, Destroyer{context_}}; }

  // Taken by value, so that closing the ring leaves the caller's polygon as it was.
  Geometry MakeRing(LinearRing2D ring) const {
    ring.Close();
    // A closed triangle has four points, hence `<=`. The points A, B, A count as closed already,
    // stay at three and are refused.
    if (ring.points.size() <= kMinRingPoints) return Own(nullptr);
    std::vector<double> coordinates;
    for (const Point2D& point : ring.points) {
      if (!std::isfinite(point.x) || !std::isfinite(point.y)) return Own(nullptr);
      coordinates.insert(coordinates.end(), {point.x, point.y});
    }
    // The buffer is interleaved: (1, 2), (3, 4) is passed as 1, 2, 3, 4.
    GEOSCoordSequence* sequence = GEOSCoordSeq_copyFromBuffer_r(
        context_, coordinates.data(), ring.points.size(), /*hasZ=*/false, /*hasM=*/false);
    // The new ring takes over the sequence, so it is not freed here.
    return Own(sequence ? GEOSGeom_createLinearRing_r(context_, sequence) : nullptr);
  }

  // `geometry` still belongs to its polygon and must not be wrapped by `Own`, which would free it
  // twice.
  LinearRing2D ReadRing(const GEOSGeometry* geometry) const {
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(context_, geometry);
    unsigned size = 0;
    GEOSCoordSeq_getSize_r(context_, sequence, &size);
    LinearRing2D ring;
    ring.points.resize(size);
    for (unsigned i = 0; i < size; ++i) {
      GEOSCoordSeq_getXY_r(context_, sequence, i, &ring.points[i].x, &ring.points[i].y);
    }
    return ring;
  }

  GEOSContextHandle_t context_ = GEOS_init_r();
};

}  // namespace

boost::optional<Polygon2D> Polygon2D::Buffer(double distance) const {
  if (externalRing_.points.size() < kMinRingPoints) return boost::none;
  if (distance <= 0) return *this;
  // NaN gets past the comparison above and is stopped here; negative infinity has already returned
  // the unchanged copy.
  if (!std::isfinite(distance)) return boost::none;

  // Declared first so that it is destroyed last, after the geometries that need its context.
  const Geos geos;
  const Geos::Geometry polygon = geos.MakePolygon(*this);
  if (!polygon) return boost::none;
  const Geos::Geometry grown = geos.Buffer(*polygon, distance);
  return grown ? geos.ReadPolygon(*grown) : boost::none;
}

void Polygon2D::Close() {
  externalRing_.Close();
  for (LinearRing2D& ring : internalRings_) ring.Close();
}

void Polygon2D::RemoveDuplicatePoints() {
  externalRing_.RemoveDuplicatePoints();
  for (LinearRing2D& ring : internalRings_) ring.RemoveDuplicatePoints();
}

void Polygon2D::Reset() {
  externalRing_.Reset();
  internalRings_.clear();
}

}  // namespace quiltmereSDK
