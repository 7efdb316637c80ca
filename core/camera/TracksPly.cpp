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

/// Takes the items of one element, a property after another. Failure is sticky.
class ItemReader {
 public:
  ItemReader(PlyFile& ply, const PlyElement& element)
      : ply_(ply), properties_(element.properties) {}

  bool Ok() const { return ok_; }

  TrackPoint ReadTrack() {
    TrackPoint track;
    for (double& coordinate : track.position) coordinate = ReadScalar();
    if (properties_.size() == kFullPropertyCount) {
      for (float& component : track.normal) component = ReadFloat();
      track.precision = ReadFloat();
      track.weight = ReadFloat();
      track.sampling = ReadFloat();
      track.observations = ReadIntList();
    }
    FinishItem();
    return track;
  }

  /// Passes over the properties of the item that have not been read.
  void FinishItem() {
    while (ok_ && next_ < properties_.size()) ReadValues();
    next_ = 0;
  }

 private:
  void ReadValues() {
    ok_ = ok_ && next_ < properties_.size() && ply_.ReadProperty(properties_[next_++], values_);
  }

  double ReadScalar() {
    ReadValues();
    ok_ = ok_ && values_.size() == 1;
    return ok_ ? values_.front() : 0;
  }

  float ReadFloat() { return static_cast<float>(ReadScalar()); }

  std::vector<std::int32_t> ReadIntList() {
    ReadValues();
    std::vector<std::int32_t> list(values_.size());
    std::transform(values_.begin(), values_.end(), list.begin(),
                   [](double value) { return truncateTo<std::int32_t>(value).value_or(-1); });
    return list;
  }

  PlyFile& ply_;
  const std::vector<PlyProperty>& properties_;
  std::size_t next_ = 0;
  std::vector<double> values_;
  bool ok_ = true;
};

/// The header's types, with every value delivered as a double.
PlyElement asDoubles(PlyElement element) {
  for (PlyProperty& property : element.properties) property.internalType = PlyType::Float64;
  return element;
}

bool skipElement(PlyFile& ply, const PlyElement& element) {
  // Items without properties take no bytes, however many a damaged header claims.
  if (element.properties.empty()) return true;
  ItemReader reader(ply, element);
  for (std::int32_t item = 0; item < element.count && reader.Ok(); ++item) reader.FinishItem();
  return reader.Ok();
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
  ItemReader reader(ply, element);
  std::vector<TrackPoint> tracks;
  for (std::int32_t item = 0; item < element.count && reader.Ok(); ++item) {
    TrackPoint& track = tracks.emplace_back(reader.ReadTrack());
    if (pose) track.position = pose->Apply(track.position);
    track.normal = rotate(track.normal, pose);
  }
  if (reader.Ok()) result = std::move(tracks);
  return reader.Ok();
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
