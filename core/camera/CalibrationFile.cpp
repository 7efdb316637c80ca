/*
 * Turns a calibration into one enciphered binary stream and back. The stream carries no index, so
 * reading follows the exact order of writing: type and version, groups, views, pairs, spatial
 * references, tracks, control tracks, control points and the georeferencing flag. Each record has
 * a write function and a read function that must change together. The version from the header
 * decides how a track is laid out, so the header has to be read before any track. Loading fills a
 * calibration in one go, while the batched reader walks the same sections but hands the tracks
 * over piecemeal from a second thread.
 */
#include <algorithm>
#include <fstream>
#include <functional>
#include <future>

#include "core/camera/BinaryForms.h"
#include "core/camera/Calibration.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/OFStream.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"

namespace quiltmere::core {
namespace {

constexpr std::int32_t kFileType = 100005;
// Tracks of earlier versions have no use flag in the file and keep the default, which is used.
constexpr std::int32_t kFirstVersionWithUseFlag = 2;

// The shortest that each record can be in a file.
constexpr std::size_t kLeastGroupBytes = 16;
// A view with an empty path and no pose, since the pose is there only when its flag says so.
constexpr std::size_t kLeastViewBytes = 49;
constexpr std::size_t kLeastReferenceBytes = 16;
// The two ids take 8 bytes and the pixel's two doubles 16; the other 8 are what writeMatrix puts
// in beside the coefficients.
constexpr std::size_t kLeastMeasurementBytes = 32;
// Three colour bytes, an 8-byte count of measurements and 24 bytes of position. The use flag is
// left out of the sum because version 1 lacks it.
constexpr std::size_t kLeastTrackBytes = 35;
constexpr std::size_t kLeastControlPointBytes = 72;

// In file order. The use flag is not among them because it follows the position of a track,
// depends on the version and is not written for control points.
constexpr CalibrationPoint::Flag kColourFlags[] = {CalibrationPoint::kRed, CalibrationPoint::kGreen,
                                                   CalibrationPoint::kBlue};

void writeGroup(BinaryWriter& writer, const IntrinsicGroup& group) {
  writer.Write(group.id);
  writer.WriteWideString(group.name);
  // The pointer is null for a group without a camera model.
  writeIntrinsic(writer, group.intrinsic.get());
}

IntrinsicGroup readGroup(BinaryReader& reader) {
  IntrinsicGroup group;
  reader.Read(group.id);
  group.name = reader.ReadWideString();
  group.intrinsic = readIntrinsic(reader);
  return group;
}

void writeViewPose(BinaryWriter& writer, const ViewPose& pose) {
  writer.Write(pose.poseTag);
  writeMatrix(writer, pose.extraMatrix);
  writeMatrix(writer, pose.extraVector);
  writeMatrix(writer, pose.pose.rotation);
  writeMatrix(writer, pose.pose.origin);
}

ViewPose readViewPose(BinaryReader& reader) {
  ViewPose pose;
  reader.Read(pose.poseTag);
  readMatrix(reader, pose.extraMatrix);
  readMatrix(reader, pose.extraVector);
  readMatrix(reader, pose.pose.rotation);
  readMatrix(reader, pose.pose.origin);
  return pose;
}

void writeView(BinaryWriter& writer, const View& view) {
  writer.Write(view.id);
  writer.Write(view.groupId);
  writer.WriteWideString(view.imagePath);
  writer.Write(view.nearDepth);
  writer.Write(view.medianDepth);
  writer.Write(view.farDepth);
  writer.Write(view.depthExtra);
  // This flag tells the reader whether a pose follows, so it is written for a view without one
  // too.
  writer.Write(view.pose.has_value());
  if (view.pose) writeViewPose(writer, *view.pose);
}

View readView(BinaryReader& reader) {
  View view;
  reader.Read(view.id);
  reader.Read(view.groupId);
  view.imagePath = reader.ReadWideString();
  reader.Read(view.nearDepth);
  reader.Read(view.medianDepth);
  reader.Read(view.farDepth);
  reader.Read(view.depthExtra);
  if (reader.Read<bool>()) view.pose = readViewPose(reader);
  return view;
}

// Holds a reference between reading and registration, which has to wait for the rest of the file.
struct StoredReference {
  std::wstring name;
  std::string definition;
};

// The name goes first in the file, whereas GetOrCreate takes the definition first.
void writeReference(BinaryWriter& writer, const SpatialReference* reference) {
  writer.WriteWideString(reference->GetName());
  writer.WriteString(reference->GetGivenDefinition());
}

StoredReference readReference(BinaryReader& reader) {
  StoredReference reference;
  reference.name = reader.ReadWideString();
  reference.definition = reader.ReadString();
  return reference;
}

void writeMeasurement(BinaryWriter& writer, const Measurement& measurement) {
  writer.Write(measurement.featureIndex);
  writer.Write(measurement.viewId);
  writeMatrix(writer, measurement.pixel);
}

Measurement readMeasurement(BinaryReader& reader) {
  Measurement measurement;
  reader.Read(measurement.featureIndex);
  reader.Read(measurement.viewId);
  readMatrix(reader, measurement.pixel);
  return measurement;
}

// The common beginning of tracks and control points, which differ in what comes after it.
void writeColourAndMeasurements(BinaryWriter& writer, const CalibrationPoint& point) {
  for (const auto flag : kColourFlags) writer.Write(point.flags[flag]);
  writeRecords(writer, point.measurements, writeMeasurement);
}

void readColourAndMeasurements(BinaryReader& reader, CalibrationPoint& point) {
  for (const auto flag : kColourFlags) reader.Read(point.flags[flag]);
  point.measurements = readRecords(reader, kLeastMeasurementBytes, readMeasurement);
}

// The version is the one in the header. A calibration that came from a version 1 file is written
// as version 1 again, hence without use flags.
void writeTracks(BinaryWriter& writer, const std::vector<CalibrationPoint>& tracks,
                 std::int32_t version) {
  writeRecords(writer, tracks, [version](BinaryWriter& out, const CalibrationPoint& track) {
    writeColourAndMeasurements(out, track);
    writeCoefficients(out, track.position);
    if (version >= kFirstVersionWithUseFlag) out.Write(track.flags[CalibrationPoint::kUsed]);
  });
}

CalibrationPoint readTrack(BinaryReader& reader, std::int32_t version) {
  CalibrationPoint track;
  readColourAndMeasurements(reader, track);
  readCoefficients(reader, track.position);
  if (version >= kFirstVersionWithUseFlag) reader.Read(track.flags[CalibrationPoint::kUsed]);
  return track;
}

std::vector<CalibrationPoint> readTracks(BinaryReader& reader, std::int32_t version) {
  return readRecords(reader, kLeastTrackBytes,
                     [version](BinaryReader& in) { return readTrack(in, version); });
}

void writeControlPoint(BinaryWriter& writer, const CalibrationControlPoint& point) {
  writeColourAndMeasurements(writer, point);
  writer.WriteString(point.srsDefinition);
  writer.WriteWideString(point.name);
  writer.Write(point.horizontalPrecision);
  writer.Write(point.verticalPrecision);
  writer.Write(point.checkPoint);
  writer.Write(point.category);
  writeCoefficients(writer, point.position);
}

CalibrationControlPoint readControlPoint(BinaryReader& reader) {
  CalibrationControlPoint point;
  readColourAndMeasurements(reader, point);
  point.srsDefinition = reader.ReadString();
  point.name = reader.ReadWideString();
  reader.Read(point.horizontalPrecision);
  reader.Read(point.verticalPrecision);
  reader.Read(point.checkPoint);
  reader.Read(point.category);
  readCoefficients(reader, point.position);
  return point;
}

// The sections that a partial load wants. Whoever needs the tracks must read through these first,
// as nothing in the file tells where the tracks begin.
void readCameras(BinaryReader& reader, Calibration& calibration) {
  calibration.intrinsicGroups = readIndexedRecords(reader, kLeastGroupBytes, readGroup);
  calibration.views = readIndexedRecords(reader, kLeastViewBytes, readView);
  calibration.viewPairs = readViewPairs(reader);
}

/// What follows the tracks.
bool readPointsAfterTracks(BinaryReader& reader, Calibration& calibration) {
  // Relies on ReadHeader having set the version of this same calibration.
  calibration.controlTracks = readTracks(reader, calibration.version);
  calibration.controlPoints = readRecords(reader, kLeastControlPointBytes, readControlPoint);
  const bool geographic = reader.Read<std::uint8_t>() == 1;
  // A failed read leaves the calibration's own value as it was.
  if (reader.Ok()) calibration.geographic = geographic;
  return reader.Ok();
}

void readReferencesAndPoints(BinaryReader& reader, Calibration& calibration) {
  const auto references = readRecords(reader, kLeastReferenceBytes, readReference);
  logDebug("binary read tracks");
  calibration.tracks = readTracks(reader, calibration.version);
  logDebug("binary read tracks end");
  if (!readPointsAfterTracks(reader, calibration)) return;

  // Only now, since the registry never forgets what a damaged file would put into it.
  for (const auto& [name, definition] : references) {
    calibration.srsManager->GetOrCreate(definition, name);
  }
}

/// Reads the plain content of a calibration file with `read`; false when it cannot be opened or
/// deciphered, or `read` fails.
bool readContent(const Path& path, const std::function<bool(BinaryReader&)>& read) {
  // The size comes from the open file, since an engine may put another in its place meanwhile.
  std::ifstream file(path.string(), std::ios::binary | std::ios::ate);
  // The file was opened at its end, so this position is its size. If opening failed it is -1, and
  // the seek below fails as well, which covers both cases.
  const std::streamoff size = file.tellg();
  if (!file.seekg(0)) return fail("open file failed:", path);

  Filtering_IStream content(file);
  if (!content.IsValid()) return false;
  // The size is that of the file on disk, still enciphered.
  BinaryReader reader(content, size);
  return read(reader);
}

bool writeEnciphered(const Calibration& calibration, std::ostream& file) {
  Filtering_OStream content(file);
  BinaryWriter writer(content);
  calibration.Write(writer);
  // The order matters: the writer empties its buffer into the cipher stream, and that one then
  // into the file.
  return writer.Flush() && content.flush();
}

}  // namespace

void Calibration::Write(BinaryWriter& writer) const {
  writer.Write(kFileType);
  writer.Write(version);
  writeIndexedRecords(writer, intrinsicGroups, writeGroup);
  writeIndexedRecords(writer, views, writeView);
  writeViewPairs(writer, viewPairs);
  // These come before the points, so a reader has to pass them to reach the tracks.
  writeRecords(writer, srsManager->GetReferences(), writeReference);
  writeTracks(writer, tracks, version);
  writeTracks(writer, controlTracks, version);
  writeRecords(writer, controlPoints, writeControlPoint);
  writer.Write(geographic);
}

bool Calibration::ReadHeader(BinaryReader& reader) {
  if (!readFileType(reader, kFileType)) return false;
  const auto storedVersion = reader.Read<std::int32_t>();
  if (reader.Ok()) version = storedVersion;
  return reader.Ok();
}

bool Calibration::Read(BinaryReader& reader, bool partial) {
  Clear(kEverything);
  // Kept because ReadHeader overwrites the version before the rest has proved readable, and the
  // version also decides the format of the next save.
  const std::int32_t previousVersion = version;
  if (!ReadHeader(reader)) return false;
  readCameras(reader, *this);
  // A partial read stops after the pairs, so it leaves the georeferencing flag alone and does not
  // notice damage further on.
  if (!partial) readReferencesAndPoints(reader, *this);
  if (reader.Ok()) return true;

  Clear(kEverything);
  version = previousVersion;
  return fail("calibration file is cut short or damaged");
}

bool Calibration::Load(const std::wstring& path, bool partial) {
  // Read clears too, but it does not run when the file cannot be opened, and the calibration must
  // be empty then as well.
  Clear(kEverything);
  return readContent(toPath(path), [&](BinaryReader& reader) { return Read(reader, partial); });
}

bool readCalibrationTracks(const Path& file, std::size_t batchSize,
                           const std::function<void(std::size_t)>& begin,
                           const std::function<void(std::vector<CalibrationPoint>&)>& take) {
  // With a batch size of 0 the number of tracks left would never fall and the loop below would not
  // end.
  batchSize = std::max<std::size_t>(batchSize, 1);
  return readContent(file, [&](BinaryReader& reader) {
    // Holds the version and takes the sections that the caller did not ask for; it is dropped at
    // the end.
    const RefPtr<Calibration> rest = Calibration::Create();
    if (!rest->ReadHeader(reader)) return false;
    readCameras(reader, *rest);
    // Read to get past them; the result is discarded and nothing is registered.
    readRecords(reader, kLeastReferenceBytes, readReference);
    // The list's count is read by hand here, since readTracks would read the whole list at once.
    std::size_t left = reader.ReadCount(kLeastTrackBytes);
    if (!reader.Ok()) return fail("calibration file is cut short or damaged");
    begin(left);
    // Runs on another thread and uses the shared reader, so nobody else may touch the reader until
    // the future has been collected. A batch comes out short when the reader fails.
    const auto readBatch = [&reader, version = rest->version](std::size_t count) {
      std::vector<CalibrationPoint> batch;
      batch.reserve(count);
      while (batch.size() < count && reader.Ok()) batch.push_back(readTrack(reader, version));
      return batch;
    };
    // The next batch is read while the caller takes this one, and no other.
    std::future<std::vector<CalibrationPoint>> next;
    // With 2500 tracks and batches of 1000, the calls read 1000, 1000 and 500, and leave 1500, 500
    // and 0.
    const auto readNext = [&] {
      const std::size_t count = std::min(left, batchSize);
      left -= count;
      // The async policy forces a thread of its own; a deferred task would not start before get.
      // Should the caller's function throw, the future's destructor waits for the task, so the
      // reader outlives it.
      next = std::async(std::launch::async, readBatch, count);
    };
    // Without tracks the future stays invalid and the loop is skipped, though begin has still been
    // told 0.
    if (left > 0) readNext();
    while (next.valid()) {
      std::vector<CalibrationPoint> batch = next.get();
      // Asked after get, when no task is using the reader, and before the next one starts. A batch
      // that failed is not handed over.
      if (!reader.Ok()) break;
      if (left > 0) readNext();
      take(batch);
    }
    // Reads to the end even though the values are not wanted, to find out whether the file is
    // whole. After a failed batch the reader is no longer good, so this gives false.
    return readPointsAfterTracks(reader, *rest) || fail("calibration file is cut short or damaged");
  });
}

bool Calibration::Save(const std::wstring& path) const {
  PartFile part(toPath(path));
  // WriteFile has closed its stream by the time it returns, so Finish deals with a complete file.
  // On failure the part file is not put in place.
  if (!WriteFile(part.GetTempPath())) return false;
  return part.Finish() || fail("part file finish failed:", part.GetTempPath());
}

bool Calibration::WriteFile(const Path& file) const {
  OFStream stream(file);
  if (!stream) return fail("open file failed:", file);
  // The cipher stream is flushed and gone before the file is closed, and the result of closing
  // counts, as a write error may show up only then.
  return writeEnciphered(*this, stream) && stream.Close();
}

}  // namespace quiltmere::core
