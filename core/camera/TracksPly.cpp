/*
 * Turns tracks into a binary little-endian PLY point set and back. The writer states the layout in
 * the header and then writes each track field by field, so the two must agree in order and type.
 * The reader passes over elements until the first vertex element, takes its values as doubles, and
 * tells full tracks from bare positions by the number of properties. New tracks are gathered apart
 * and replace the caller's only once all have been read.
 */
#include <algorithm>
#include <istream>
#include <limits>

#include "core/camera/TracksFile.h"
#include "foundation/ply/PlyFile.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/text/Log.h"
#include "foundation/text/Numbers.h"

namespace quiltmere::core {
namespace {

constexpr char kElementName[] = "vertex";
/// An element with another number of properties gives positions only.
constexpr std::size_t kFullPropertyCount = 10;
using ObservationCount = std::uint16_t;

// Three coordinates, six floats and one list make the ten of `kFullPropertyCount`. A property
// added here without changing that count would have full tracks read back as positions only.
PlyHeader makeHeader(std::int32_t count, const TracksPlyOptions& options) {
  std::vector<PlyProperty> properties;
  for (const char* name : {"x", "y", "z"}) {
    properties.push_back(
        PlyProperty::Scalar(name, options.singlePrecision ? PlyType::Float32 : PlyType::Float64));
  }
  if (!options.positionsOnly) {
    for (const char* name : {"nx", "ny", "nz", "precision", "weight", "sampling"}) {
      properties.push_back(PlyProperty::Scalar(name, PlyType::Float32));
    }
    // The length type must match `ObservationCount`, and the item type the ids that `writeTrack`
    // puts out.
    properties.push_back(PlyProperty::List("observations", PlyType::UInt16, PlyType::Int32));
  }
  PlyHeader header;
  header.format = PlyFormat::BinaryLittleEndian;
  header.elements.push_back({kElementName, count, std::move(properties), {}});
  return header;
}

// Directions turn with the pose but do not shift with its origin.
Eigen::Vector3f rotate(const Eigen::Vector3f& direction, const std::optional<Pose>& pose) {
  if (!pose) return direction;
  return (pose->rotation * direction.cast<double>()).cast<float>();
}

bool writeTrack(BinaryWriter& writer, const TrackPoint& track, const TracksPlyOptions& options) {
  const Eigen::Vector3d position =
      options.pose ? options.pose->Apply(track.position) : track.position;
  for (const double coordinate : position) {
    if (options.singlePrecision) {
      writer.Write(static_cast<float>(coordinate));
    } else {
      writer.Write(coordinate);
    }
  }
  if (options.positionsOnly) return true;

  // A size of 65,536 would wrap to 0 in the cast below, and a reader would take the ids for the
  // next track. The position is already written by now, so on false the whole output has to be
  // given up.
  if (track.observations.size() > std::numeric_limits<ObservationCount>::max()) return false;
  for (const float component : rotate(track.normal, options.pose)) writer.Write(component);
  for (const float value : {track.precision, track.weight, track.sampling}) writer.Write(value);
  writer.Write(static_cast<ObservationCount>(track.observations.size()));
  writer.WriteArray(track.observations);
  return true;
}

/// The header's types, with every value delivered as a double.
PlyElement asDoubles(PlyElement element) {
  // The external type still tells how the bytes lie in the file, so only the delivered values
  // change.
  for (PlyProperty& property : element.properties) property.internalType = PlyType::Float64;
  return element;
}

bool skipElement(PlyFile& ply, const PlyElement& element) {
  // Items without properties take no bytes, however many a damaged header claims.
  if (element.properties.empty()) return true;
  // A negative count from the header is taken as 0. The items are read and dropped, to bring the
  // stream to the next element.
  const auto count = static_cast<std::size_t>(std::max(element.count, 0));
  return ply.ReadEachItem(element, count, [](const std::vector<double>&) { return true; });
}

/// How many of an element's first properties each give a track one value: the position, and with
/// all properties also the direction, precision, weight and sampling.
std::size_t leadingScalars(const PlyElement& element) {
  return element.properties.size() == kFullPropertyCount ? kFullPropertyCount - 1 : 3;
}

// Guards the fixed indices in `TrackTaker`: a list among the leading properties would shift the
// values after it. The size is compared first, so that the range checked never runs past the end.
bool hasLeadingScalars(const PlyElement& element) {
  const std::size_t scalars = leadingScalars(element);
  return element.properties.size() >= scalars &&
         std::all_of(
             element.properties.begin(), element.properties.begin() + scalars,
             [](const PlyProperty& property) { return property.kind == PlyPropertyKind::Scalar; });
}

/// A scalar property's value as a 32-bit float.
float readPlyFloatProperty(double value) { return static_cast<float>(value); }

/// A list property's items as view ids; one that no id can be becomes -1, which names no view.
void readPlyIntList(std::vector<double>::const_iterator first,
                    std::vector<double>::const_iterator last, std::vector<std::int32_t>& list) {
  list.resize(static_cast<std::size_t>(last - first));
  std::transform(first, last, list.begin(),
                 [](double value) { return truncateTo<std::int32_t>(value).value_or(-1); });
}

/// A track from one item's values, as `PlyFile::ReadEachItem` gives them, of an element whose
/// leading values are scalars.
struct TrackTaker {
  bool isFull;
  /// Whether the observations are a list, not one scalar.
  bool listsObservations;
  // Held by reference, so the pose must outlive the taker.
  const std::optional<Pose>& pose;

  void operator()(const std::vector<double>& values, TrackPoint& track) const {
    track.position = {values[0], values[1], values[2]};
    if (pose) track.position = pose->Apply(track.position);
    // The other fields keep their defaults: no direction, a weight of 1 and a sampling of 0.
    if (!isFull) return;
    const Eigen::Vector3f normal(readPlyFloatProperty(values[3]), readPlyFloatProperty(values[4]),
                                 readPlyFloatProperty(values[5]));
    track.normal = rotate(normal, pose);
    track.precision = readPlyFloatProperty(values[6]);
    track.weight = readPlyFloatProperty(values[7]);
    track.sampling = readPlyFloatProperty(values[8]);
    // A list arrives as its length followed by its items. The ids 4 and 7 fill values 9 to 11 with
    // 2, 4 and 7, so they start at 10; a lone scalar at 9 is itself the id.
    const auto first =
        values.begin() + (listsObservations ? kFullPropertyCount : kFullPropertyCount - 1);
    readPlyIntList(first, values.end(), track.observations);
  }
};

TracksPlyOptions layoutOf(const PlyElement& element) {
  TracksPlyOptions layout;
  layout.positionsOnly = element.properties.size() != kFullPropertyCount;
  // Goes by the first property alone, and any type but a 64-bit float counts as single precision.
  // The test for an empty list keeps `front` valid.
  layout.singlePrecision =
      element.properties.empty() || element.properties.front().externalType != PlyType::Float64;
  return layout;
}

bool readVertices(PlyFile& ply, const PlyElement& element, const std::optional<Pose>& pose,
                  std::vector<TrackPoint>& result) {
  if (!hasLeadingScalars(element)) return false;
  const bool isFull = element.properties.size() == kFullPropertyCount;
  const TrackTaker takeTrack = {
      isFull, isFull && element.properties.back().kind != PlyPropertyKind::Scalar, pose};
  std::vector<TrackPoint> tracks;
  const auto count = static_cast<std::size_t>(std::max(element.count, 0));
  // The count is only the header's claim, so it is not reserved as it stands.
  tracks.reserve(ply.ItemsWithin(element, count));
  const bool read = ply.ReadEachItem(element, count, [&](const std::vector<double>& values) {
    takeTrack(values, tracks.emplace_back());
    return true;
  });
  // A read that breaks off midway leaves the caller's tracks untouched.
  if (read) result = std::move(tracks);
  return read;
}

}  // namespace

bool writeTracksPly(const std::vector<TrackPoint>& tracks, std::ostream& out,
                    const TracksPlyOptions& options) {
  // The header holds the count as a signed 32-bit number, so 2^31 tracks or more are refused
  // before anything is written.
  const auto count = truncateTo<std::int32_t>(static_cast<double>(tracks.size()));
  if (!count || !out) return failToClog("Write Ply Failed");
  writePlyHeader(out, makeHeader(*count, options));
  BinaryWriter writer(out);
  for (const TrackPoint& track : tracks) {
    if (!writeTrack(writer, track, options)) return failToClog("Write Ply Failed");
  }
  return writer.Flush();
}

bool readTracksPly(std::vector<TrackPoint>& tracks, std::istream& in,
                   const std::optional<Pose>& pose, TracksPlyOptions* layout) {
  PlyFile ply;
  // A header that is cut short parses, but runs into the end of the stream.
  if (!ply.OpenForReading(&in) || !in.good()) return fail("Read Ply Failed");
  // Elements follow one another in the order of the header, so those before the vertices must be
  // read through to reach them.
  for (const PlyElement& element : ply.GetHeader().elements) {
    if (element.name == kElementName) {
      // Set before the vertices are read, so it may be filled in even when the result is false.
      if (layout) *layout = layoutOf(element);
      return readVertices(ply, asDoubles(element), pose, tracks);
    }
    // After a failed skip the place in the stream is unknown, and nothing further could be read
    // from it.
    if (!skipElement(ply, asDoubles(element))) break;
  }
  return false;
}

}  // namespace quiltmere::core
