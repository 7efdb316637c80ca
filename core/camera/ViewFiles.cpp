/*
 * Saves and loads two kinds of enciphered binary file: a list of camera views, and a graph of view
 * pairs and triplets. Both share one frame, in which writeFile puts a type number and a version
 * before the content, and readFile checks the type before it lets the content be read. The write
 * and read functions for each part come in pairs that must take the same fields in the same order,
 * since the stream holds no field names.
 */
#include "core/camera/ViewFiles.h"

#include <fstream>

#include "core/camera/BinaryForms.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/PartFile.h"

namespace quiltmere::core {
namespace {

struct FileKind {
  std::int32_t type;
  const char* content;
};

constexpr FileKind kCameraViewsFile{100001, "camera views"};
constexpr FileKind kGraphCamerasFile{100002, "graph cameras"};
constexpr std::int32_t kVersion = 1;
/// Of a view without a name or a camera model.
constexpr std::size_t kLeastViewBytes = 214;

template <class WriteContent>
bool writeFile(const Path& file, const FileKind& kind, const WriteContent& writeContent) {
  return replaceEncipheredFile(file, [&](std::ostream& stream) {
    BinaryWriter writer(stream);
    writer.Write(kind.type);
    writer.Write(kVersion);
    writeContent(writer);
    // Tells replaceEncipheredFile whether the bytes got out, as none of the single writes above is
    // checked.
    return writer.Flush();
  });
}

// The content reader must return the type of `result`, so a reader of views cannot be made to fill
// a graph.
template <class Content>
bool readFile(std::istream& stream, const Path& file, const FileKind& kind, Content& result,
              Content (*readContent)(BinaryReader&)) {
  Filtering_IStream deciphered(stream);
  if (!deciphered.IsValid()) return false;
  BinaryReader reader(deciphered, fileSize(file).value_or(0));
  // A graph file, type 100002, given to readCameraViews stops here, before its content is taken
  // for views.
  if (const auto type = reader.Read<std::int32_t>(); type != kind.type) {
    return failToClog("load ", kind.content, " failed,type not matched:", type);
  }
  // The version is stepped over, not compared: only the type number tells one layout from another.
  reader.Skip(sizeof kVersion);
  Content content = readContent(reader);
  // The functions that read the parts do not test for a short or damaged stream; this one test
  // after them all covers them.
  if (reader.Ok()) result = std::move(content);
  return reader.Ok();
}

void writeImageRect(BinaryWriter& writer, const ImageRect& rect) {
  for (const std::int32_t value : {rect.x, rect.y, rect.width, rect.height}) writer.Write(value);
}

ImageRect readImageRect(BinaryReader& reader) {
  ImageRect rect;
  for (std::int32_t* value : {&rect.x, &rect.y, &rect.width, &rect.height}) reader.Read(*value);
  // `valid` is not stored but worked out from the size: a rectangle of 4000 by 0 comes back
  // invalid.
  rect.valid = rect.width > 0 && rect.height > 0;
  return rect;
}

void writeCameraProjection(BinaryWriter& writer, const CameraProjection& projection) {
  writeMatrix(writer, projection.M);
  writeMatrix(writer, projection.p4);
}

// The left 3x3 block comes first, then the last column, as writeCameraProjection puts them.
CameraProjection readCameraProjection(BinaryReader& reader) {
  Eigen::Matrix3d left;
  Eigen::Vector3d lastColumn;
  readMatrix(reader, left);
  readMatrix(reader, lastColumn);
  return {left, lastColumn};
}

void writeCameraView(BinaryWriter& writer, const CameraView& view) {
  writer.Write(view.id);
  writer.WriteWideString(view.photoFile);
  writer.Write(view.level);
  writer.Write(view.nearDepth);
  writer.Write(view.farDepth);
  writeCameraProjection(writer, view.projection);
  writeImageRect(writer, view.rect);
  writeImageRect(writer, view.fullRect);
  writer.Write(view.flag1);
  writeMatrix(writer, Eigen::Vector3d::Map(view.factors.data()));
  writer.Write(view.flag2);
  writeIntrinsic(writer, view.GetIntrinsic());
}

CameraView readCameraView(BinaryReader& reader) {
  CameraView view;
  reader.Read(view.id);
  view.photoFile = reader.ReadWideString();
  reader.Read(view.level);
  reader.Read(view.nearDepth);
  reader.Read(view.farDepth);
  view.projection = readCameraProjection(reader);
  view.rect = readImageRect(reader);
  view.fullRect = readImageRect(reader);
  reader.Read(view.flag1);
  // A window on the storage of `view.factors`, not a copy, so reading into it fills the view
  // itself.
  auto factors = Eigen::Vector3d::Map(view.factors.data());
  readMatrix(reader, factors);
  reader.Read(view.flag2);
  view.intrinsic = readIntrinsic(reader);
  return view;
}

CameraViews readViews(BinaryReader& reader) {
  return readIndexedRecords(reader, kLeastViewBytes, readCameraView);
}

void writeTriplet(BinaryWriter& writer, const ViewTriplet& triplet) {
  std::apply([&](auto... ids) { (writer.Write(ids), ...); }, triplet);
}

ViewTriplet readTriplet(BinaryReader& reader) {
  ViewTriplet triplet;
  // The ids are taken by reference, or the numbers would be read into copies and lost. The fold
  // over the comma runs from left to right, which keeps the order of the file.
  std::apply([&](auto&... ids) { (reader.Read(ids), ...); }, triplet);
  return triplet;
}

// Both lists of pairs have the same form in the file, so only their order tells them apart; it
// must match writeGraphCameras.
GraphCameras readGraph(BinaryReader& reader) {
  GraphCameras graph;
  graph.viewPairs = readViewPairs(reader);
  graph.extraViewPairs = readViewPairs(reader);
  // A triplet takes exactly 12 bytes, three ids of 4 bytes.
  const auto triplets = readRecords(reader, 3 * sizeof(std::int32_t), readTriplet);
  graph.viewTriplets.insert(triplets.begin(), triplets.end());
  return graph;
}

}  // namespace

bool writeCameraViews(const CameraViews& views, const Path& file) {
  const auto write = [&](BinaryWriter& writer) {
    writeIndexedRecords(writer, views, writeCameraView);
  };
  return writeFile(file, kCameraViewsFile, write) || fail("part file finish failed:", file);
}

bool readCameraViews(CameraViews& views, const Path& file, std::int32_t level) {
  std::ifstream stream(file.string(), std::ios::binary);
  if (!stream) return failToClog("open file ", file, " faild");
  if (!readFile(stream, file, kCameraViewsFile, views, readViews)) return false;
  // Reached only once `views` holds what the file gave, so a failed read never scales the views
  // that the caller had before.
  for (CameraView& view : views) view = downscaleCameraView(view, level);
  return true;
}

bool writeGraphCameras(const GraphCameras& graph, const Path& file) {
  return writeFile(file, kGraphCamerasFile, [&](BinaryWriter& writer) {
    writeViewPairs(writer, graph.viewPairs);
    writeViewPairs(writer, graph.extraViewPairs);
    writeRecords(writer, graph.viewTriplets, writeTriplet);
  });
}

bool readGraphCameras(GraphCameras& graph, const Path& file) {
  std::ifstream stream(file.string(), std::ios::binary);
  if (!stream) return failToClog("Open File ", file, " Faild:");
  return readFile(stream, file, kGraphCamerasFile, graph, readGraph);
}

}  // namespace quiltmere::core
