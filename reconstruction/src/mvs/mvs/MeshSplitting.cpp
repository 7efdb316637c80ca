/*
 * Splits edges and faces of a mesh and gives the new elements their property values. `SplitEdge`
 * lets the surface make the new vertex, describes the neighbourhood once in an `EdgeSplit`, and
 * hands that to a helper for each kind of data: vertex properties, precision, halfedge properties
 * and UVs. Each helper follows the property's `SplitPolicy`, and elements that it leaves alone
 * keep the default from `ResizeProperties`. `SplitFace` needs no interpolation, since its two new
 * halfedges end at corners that already have values.
 */
#include <algorithm>
#include <optional>

#include "mvs/MVSMesh.h"

namespace quiltmere::mvs {
namespace {

/// An edge from a start to an end vertex that has just got a vertex in between. The forward
/// halfedges run start, middle, end; the backward ones end, middle, start.
struct EdgeSplit {
  VertexIndex start, middle, end;
  // Each halfedge is named for the vertex it points to and holds the value of its face's corner
  // there. `forwardToStart` and `backwardToEnd` are not on the split edge: they are the halfedges
  // before it on either side, needed for the corner values at its ends.
  HalfedgeIndex forwardToStart, forwardToMiddle, forwardToEnd;
  HalfedgeIndex backwardToEnd, backwardToMiddle, backwardToStart;
  // At most one is true: on an edge of zero length the start wins.
  bool atStart, atEnd;
  double weight;
};

// The fraction of the way from start to end, measured on the axis where the edge is longest. That
// keeps the divisor as far from zero as possible. From (0, 0, 0) to (4, 1, 0), a point with x = 1
// gives 0.25.
double splitWeight(const Eigen::Vector3d& start, const Eigen::Vector3d& end,
                   const Eigen::Vector3d& point) {
  int axis = 0;
  // An edge without length has no direction to measure along, and the division below would be 0 /
  // 0.
  if ((end - start).cwiseAbs().maxCoeff(&axis) == 0) return 0;
  return std::clamp((point[axis] - start[axis]) / (end[axis] - start[axis]), 0.0, 1.0);
}

EdgeSplit describeSplit(const HalfedgeSurface& surface, HalfedgeIndex toMiddle) {
  EdgeSplit split{};
  split.forwardToStart = surface.Previous(toMiddle);
  split.forwardToMiddle = toMiddle;
  split.forwardToEnd = surface.Next(toMiddle);
  split.backwardToStart = surface.Opposite(toMiddle);
  split.backwardToMiddle = surface.Opposite(split.forwardToEnd);
  split.backwardToEnd = surface.Previous(split.backwardToMiddle);
  split.start = surface.Source(toMiddle);
  split.middle = surface.Target(toMiddle);
  split.end = surface.Target(split.forwardToEnd);

  const Eigen::Vector3d& point = surface.Point(split.middle);
  split.atStart = point == surface.Point(split.start);
  split.atEnd = !split.atStart && point == surface.Point(split.end);
  split.weight = splitWeight(surface.Point(split.start), surface.Point(split.end), point);
  return split;
}

bool interpolates(const BaseProperty& property) {
  return property.splitPolicy == SplitPolicy::Interpolate ||
         property.splitPolicy == SplitPolicy::InterpolateAndInherit;
}

// A `CopyAtEnds` property gets a value only when the new vertex coincides with an end. Elsewhere
// on the edge it keeps the default.
void splitVertexProperty(const EdgeSplit& split, BaseProperty& property) {
  if (interpolates(property)) {
    property.InterpolateValue(split.middle, split.start, split.end, split.weight);
  } else if (property.splitPolicy == SplitPolicy::CopyAtEnds && (split.atStart || split.atEnd)) {
    property.CopyValue(split.middle, split.atStart ? split.start : split.end);
  }
}

void splitPrecision(const EdgeSplit& split, std::map<VertexIndex, float>& precision) {
  // `operator[]` adds a missing entry as 0, so an end without a precision makes the minimum at
  // most 0. Ends of 0.5 and 0.2 give 0.2 to a vertex strictly between them.
  const float ofStart = precision[split.start];
  const float ofEnd = precision[split.end];
  precision[split.middle] = split.atStart ? ofStart
                            : split.atEnd ? ofEnd
                                          : std::min(ofStart, ofEnd);
}

/// `backwardToMiddle` is the old backward halfedge, so it comes with the value at the start.
void splitHalfedgeProperty(const EdgeSplit& split, BaseProperty& property) {
  const bool copiesEnd =
      property.splitPolicy == SplitPolicy::CopyAtEnds && (split.atStart || split.atEnd);
  if (!copiesEnd && !interpolates(property) && property.splitPolicy != SplitPolicy::CopyAlongEdge) {
    return;
  }
  // This must come first: the old backward halfedge now ends at the middle, and its value for the
  // start would be lost once it is overwritten below.
  property.CopyValue(split.backwardToStart, split.backwardToMiddle);
  if (interpolates(property)) {
    property.InterpolateValue(split.forwardToMiddle, split.forwardToStart, split.forwardToEnd,
                              split.weight);
    property.InterpolateValue(split.backwardToMiddle, split.backwardToStart, split.backwardToEnd,
                              split.weight);
  } else if (copiesEnd && split.atStart) {
    // `backwardToMiddle` still holds the value at the start, which is right for a middle that lies
    // there, so only the forward side needs a copy.
    property.CopyValue(split.forwardToMiddle, split.forwardToStart);
  } else {
    // `forwardToEnd` is the old forward halfedge. Its value suits both a split at the end and
    // `CopyAlongEdge`, where the backward half likewise keeps what it has.
    property.CopyValue(split.forwardToMiddle, split.forwardToEnd);
    if (copiesEnd) property.CopyValue(split.backwardToMiddle, split.backwardToEnd);
  }
}

/// The UV indices at the start and the end of the edge, on one of its sides.
using UVSpan = std::pair<std::int32_t, std::int32_t>;

/// A side that is the border or an untextured face has no span.
struct UVSides {
  std::optional<UVSpan> forward, backward;
};

// Both spans are given from start to end, although the backward halfedges run the other way, so
// that `splitUVs` can compare them. The start of the backward side is read from
// `backwardToMiddle`, which holds it until the halfedge properties are split.
UVSides readUVSides(const HalfedgeSurface& surface, const EdgeSplit& split,
                    const MVSMesh::UVMap& map) {
  const auto span = [&](HalfedgeIndex atStart, HalfedgeIndex atEnd) -> std::optional<UVSpan> {
    const FaceIndex face = surface.Face(atStart);
    // The border has no face, so this test must precede the look-up in `faceTexture`.
    if (face == kNoElement || map.faceTexture[face] == kNoTexture) return std::nullopt;
    return UVSpan(map.uvIndex[atStart], map.uvIndex[atEnd]);
  };
  return {span(split.forwardToStart, split.forwardToEnd),
          span(split.backwardToMiddle, split.backwardToEnd)};
}

// Appends one UV for the middle, or two when the sides differ. With 8 UVs and the span (3, 5) on
// both sides, both halfedges to the middle get index 8. If the backward span is (6, 7) instead,
// the edge is a seam and that side gets index 9.
void splitUVs(const EdgeSplit& split, const UVSides& sides, MVSMesh::UVMap& map) {
  const auto addUV = [&](const UVSpan& span) {
    const Eigen::Vector2f start = map.UV(span.first);
    map.uvs.push_back(start + (map.UV(span.second) - start) * static_cast<float>(split.weight));
    return static_cast<std::int32_t>(map.uvs.size() - 1);
  };
  const std::int32_t forwardUV = sides.forward ? addUV(*sides.forward) : kNoUV;
  map.uvIndex[split.forwardToMiddle] = forwardUV;
  // The new backward halfedge takes over the start's UV index, whatever the policy of the index
  // property has put there.
  map.uvIndex[split.backwardToStart] = sides.backward ? sides.backward->first : kNoUV;
  if (sides.backward) {
    const bool isSeam = sides.backward != sides.forward;
    map.uvIndex[split.backwardToMiddle] = isSeam ? addUV(*sides.backward) : forwardUV;
  }
}

}  // namespace

HalfedgeIndex MVSMesh::SplitEdge(HalfedgeIndex halfedge, const Eigen::Vector3d& point) {
  const EdgeSplit split = describeSplit(surface_, surface_.SplitEdge(halfedge, point));
  // The surface has grown by now, so the properties must grow with it before any helper writes to
  // the new indices.
  ResizeProperties();

  for (auto& [key, property] : Properties(Element::Vertex)) splitVertexProperty(split, *property);
  if (!vertexPrecision.empty()) splitPrecision(split, vertexPrecision);

  // UV indices are halfedge properties too: read them before their policy overwrites any.
  std::vector<std::pair<UVMap*, UVSides>> uvSides;
  for (auto& [key, map] : uvMaps_) uvSides.emplace_back(&map, readUVSides(surface_, split, map));
  for (auto& [key, property] : Properties(Element::Halfedge)) {
    splitHalfedgeProperty(split, *property);
  }
  // Comes after the loop over the halfedge properties, so that these indices replace those which
  // the policy has copied or interpolated.
  for (const auto& [map, sides] : uvSides) splitUVs(split, sides, *map);
  return split.forwardToMiddle;
}

HalfedgeIndex MVSMesh::SplitFace(HalfedgeIndex a, HalfedgeIndex b) {
  const HalfedgeIndex toB = surface_.SplitFace(a, b);
  const HalfedgeIndex toA = surface_.Opposite(toB);
  ResizeProperties();

  for (auto& [key, property] : Properties(Element::Halfedge)) {
    if (!interpolates(*property) && property->splitPolicy != SplitPolicy::CopyAtEnds) continue;
    // The new halfedges end at the targets of `b` and `a`, so each takes the value of the corner
    // it points to. Under other policies they keep the default.
    property->CopyValue(toB, b);
    property->CopyValue(toA, a);
  }
  for (auto& [key, property] : Properties(Element::Face)) {
    if (property->splitPolicy != SplitPolicy::InterpolateAndInherit) continue;
    // The face beside `toB` has the old value and the one beside `toA` is new, so the copy must go
    // this way.
    property->CopyValue(surface_.Face(toA), surface_.Face(toB));
  }
  return toB;
}

}  // namespace quiltmere::mvs
