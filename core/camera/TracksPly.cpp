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
    properties.push_back(PlyProperty::List("observations", PlyType::UInt16, PlyType::Int32));
  }
  PlyHeader header;
  header.format = PlyFormat::BinaryLittleEndian;
  header.elements.push_back({kElementName, count, std::move(properties), {}});
  return header;
}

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

  if (track.observations.size() > std::numeric_limits<ObservationCount>::max()) return false;
  for (const float component : rotate(track.normal, options.pose)) writer.Write(component);
  for (const float value : {track.precision, track.weight, track.sampling}) writer.Write(value);
  writer.Write(static_cast<ObservationCount>(track.observations.size()));
  writer.WriteArray(track.observations);
  return true;
}

/// The header's types, with every value delivered as a double.
PlyElement asDoubles(PlyElement element) {
  for (PlyProperty& property : element.properties) property.internalType = PlyType::Float64;
  return element;
}

bool skipElement(PlyFile& ply, const PlyElement& element) {
  // Items without properties take no bytes, however many a damaged header claims.
  if (element.properties.empty()) return true;
  std::vector<double> values;
  for (std::int32_t item = 0; item < element.count; ++item) {
    if (!ply.ReadItem(element, values)) return false;
  }
  return true;
}

/// Walks the values of one item as `PlyFile::ReadItem` gives them, a property after another.
class ItemValues {
 public:
  ItemValues(const std::vector<PlyProperty>& properties, const std::vector<double>& values)
      : properties_(properties), values_(values) {}

  bool Ok() const { return ok_; }

  /// A scalar, or a list of exactly one item.
  double Scalar() {
    const auto [first, size] = Next();
    ok_ = ok_ && size == 1;
    return ok_ ? values_[first] : 0;
  }

  float Float() { return static_cast<float>(Scalar()); }

  std::vector<std::int32_t> IntList() {
    const auto [first, size] = Next();
    std::vector<std::int32_t> list(ok_ ? size : 0);
    std::transform(values_.begin() + first, values_.begin() + first + list.size(), list.begin(),
                   [](double value) { return truncateTo<std::int32_t>(value).value_or(-1); });
    return list;
  }

 private:
  /// Where the next property's values start, and how many there are.
  std::pair<std::size_t, std::size_t> Next() {
    if (!ok_ || property_ == properties_.size()) return ok_ = false, std::pair{next_, 0};
    std::size_t size = 1;
    if (properties_[property_++].kind != PlyPropertyKind::Scalar) {
      size = static_cast<std::size_t>(values_[next_++]);
    }
    const std::size_t first = next_;
    next_ += size;
    return {first, size};
  }

  const std::vector<PlyProperty>& properties_;
  const std::vector<double>& values_;
  std::size_t property_ = 0;
  std::size_t next_ = 0;
  bool ok_ = true;
};

bool readTrack(ItemValues item, TrackPoint& track, const std::optional<Pose>& pose,
               std::size_t propertyCount) {
  for (double& coordinate : track.position) coordinate = item.Scalar();
  if (propertyCount == kFullPropertyCount) {
    for (float& component : track.normal) component = item.Float();
    track.precision = item.Float();
    track.weight = item.Float();
    track.sampling = item.Float();
    track.observations = item.IntList();
  }
  if (pose) track.position = pose->Apply(track.position);
  track.normal = rotate(track.normal, pose);
  return item.Ok();
}

TracksPlyOptions layoutOf(const PlyElement& element) {
  TracksPlyOptions layout;
  layout.positionsOnly = element.properties.size() != kFullPropertyCount;
  layout.singlePrecision =
      element.properties.empty() || element.properties.front().externalType != PlyType::Float64;
  return layout;
}

bool readVertices(PlyFile& ply, const PlyElement& element, const std::optional<Pose>& pose,
                  std::vector<TrackPoint>& result) {
  std::vector<TrackPoint> tracks;
  const auto count = static_cast<std::size_t>(std::max(element.count, 0));
  tracks.reserve(ply.ItemsWithin(element, count));
  std::vector<double> values;
  for (std::size_t item = 0; item < count; ++item) {
    if (!ply.ReadItem(element, values) ||
        !readTrack({element.properties, values}, tracks.emplace_back(), pose,
                   element.properties.size())) {
      return false;
    }
  }
  result = std::move(tracks);
  return true;
}

}  // namespace

bool writeTracksPly(const std::vector<TrackPoint>& tracks, std::ostream& out,
                    const TracksPlyOptions& options) {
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
  for (const PlyElement& element : ply.GetHeader().elements) {
    if (element.name == kElementName) {
      if (layout) *layout = layoutOf(element);
      return readVertices(ply, asDoubles(element), pose, tracks);
    }
    if (!skipElement(ply, asDoubles(element))) break;
  }
  return false;
}

}  // namespace quiltmere::core
