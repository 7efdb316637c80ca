/*
 * Reads and writes the document of a block. For reading, streamBlockDocument turns each photo,
 * control point and tie point into an object while the file is parsed and leaves the rest as a
 * tree; readTree then moves those lists into the block and reads the remaining fields. A tree that
 * is already whole goes through the two-argument readTree instead. Writing goes through emitBlock,
 * whether the sink is a file's or the tree of writeTree. ListState serves both directions, so the
 * plain fields have one list of keys.
 */
#include "master/project/BlockDocument.h"

#include "foundation/storage/TreeFile.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeFields.h"
#include "foundation/text/XmlRecordReader.h"
#include "master/photo/Photo.h"
#include "master/photo/PhotoBlock.h"
#include "master/photo/PhotoGroup.h"
#include "master/photo/PhotoGroups.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/ATOptions.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/BlockOrigin.h"
#include "master/project/ControlPoints.h"
#include "master/project/TiePoints.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {
namespace {

constexpr char kRootKey[] = "AeroTriangulation";
constexpr char kUnusedIdKey[] = "UnusedId";

/// Leaves the value as it is when the key is missing: the project's document may have given one.
void readIfPresent(const Tree& node, std::string_view key, boost::optional<std::wstring>& value) {
  if (findChild(node, key)) readPtreeValue(node, key, value);
}

}  // namespace

// Fields is a FieldReader or a FieldWriter, and Self is const when writing. A field added here is
// both read and written under the same key.
template <class Fields, class Self>
void AeroTriangulation::ListState(Fields& fields, Self& block) {
  ListIdentity(fields, block, Alias::Stored);
  fields("CreatedTime", block.createdTime_);
  fields("LastModifiedTime", block.lastModifiedTime_);
  fields("PositioningType", block.positioningType_);
  fields("CameraUpdated", block.cameraUpdated_);
  fields("Completed", block.completed_);
  fields("CloneCompleted", block.cloneCompleted_);
  fields("TrackPointSize", block.trackPointSize_);
}

void readTree(const Tree& node, AeroTriangulation& block, BlockRecords records) {
  FieldReader fields(node);
  // These two come before ListState, which reads the same fields; set after it, they would
  // overwrite what the document gives.
  block.positioningType_ = PositioningType::Geographic;
  block.trackPointSize_ = 1;
  AeroTriangulation::ListState(fields, block);
  readIfPresent(node, "JobId", block.jobId_);
  readIfPresent(node, "JobFeedbackPath", block.jobFeedbackPath_);
  if (std::string text; readTreeValue(node, "ENUOrigin", text)) {
    // Text that does not parse leaves the block's present origin in place.
    if (const auto origin = parseOrigin(text)) block.enuOrigin_ = origin;
  }

  // The lists must be in the block before the fields calls below, which read into them. Streamed
  // lists already hold their photos and points by now.
  block.photoGroups_ = std::move(records.photoGroups);
  block.controlPoints_ = std::move(records.controlPoints);
  block.tiePoints_ = std::move(records.tiePoints);
  fields("PhotoGroups", *block.photoGroups_);
  fields("ControlPoints", *block.controlPoints_);
  fields("TiePoints", *block.tiePoints_);
  // Unused ids and reconstructions repeat as siblings under one key, so the children are walked
  // rather than looked up by name.
  for (const auto& [key, child] : node) {
    if (int id = 0; key == kUnusedIdKey && readNodeValue(child, id)) block.unusedIds_.insert(id);
    if (key == Reconstruction::kElementName) {
      readTree(child, *block.reconstructions_.emplace_back(new Reconstruction(L"", &block)));
    }
  }
  if (block.options_) fields("ATOptions", *block.options_);
  // The block gets a PointClouds object only if the document has the element, just as emitBlock
  // writes the element only if the object exists.
  if (findChild(node, "PointClouds")) {
    block.pointClouds_ = PointClouds::Create(block.GetProject());
    fields("PointClouds", *block.pointClouds_);
  }
  fields("ATType", block.atType_);
  fields("ImagePathModifiedTime", block.imagePathModifiedTime_);
}

bool readTree(const Tree& node, AeroTriangulation& block) {
  // The photo groups start afresh, whereas the control and tie points are the block's own objects,
  // handed through and filled in place.
  readTree(node, block, {PhotoGroups::Create(&block), block.controlPoints_, block.tiePoints_});
  return true;
}

namespace {

/// Hands `record` to a reader of lists, as the only child of its list.
template <class List>
void readAsList(Tree& record, const char* itemName, List& list, bool (*read)(const Tree&, List&)) {
  // The swap moves the content without copying it and leaves the caller's record empty.
  Tree wrapper;
  wrapper.push_back({itemName, Tree()})->second.swap(record);
  read(wrapper, list);
}

/// The photos of the group that is being read, and the groups of the photo block.
struct OpenLists {
  // A photo is read before the group around it, and a group before its photo block, so each waits
  // here until its parent exists.
  std::vector<RefPtr<Photo>> photos;
  std::vector<RefPtr<PhotoGroup>> blockGroups;
};

// For example, {"PhotoGroup", "Photo"} becomes AeroTriangulation, PhotoGroups, PhotoGroup, Photo.
std::vector<std::string> pathTo(std::initializer_list<const char*> names) {
  std::vector<std::string> path = {kRootKey, "PhotoGroups"};
  path.insert(path.end(), names.begin(), names.end());
  return path;
}

/// The photo groups, and those of photo blocks, one photo at a time.
void gatherPhotoGroups(XmlRecordReader& reader, PhotoGroups& groups, OpenLists& open) {
  // One handler and one waiting list serve both kinds of group, since each group takes its photos
  // before the next group's begin.
  const auto readPhotoRecord = [&open](Tree& node) {
    readPhoto(node,
              *open.photos.emplace_back(Photo::Create({}, Photo::kNoId, Photo::Metadata::Skip)));
  };
  reader.OnRecord(pathTo({"PhotoGroup", "Photo"}), readPhotoRecord);
  reader.OnRecord(pathTo({"PhotoBlock", "PhotoGroup", "Photo"}), readPhotoRecord);
  reader.OnRecord(pathTo({"PhotoGroup"}), [&groups, &open](Tree& node) {
    readAsList(node, "PhotoGroup", groups, readPhotoGroups);
    // back() is the group that readPhotoGroups has just appended. The clear that follows matters
    // because a moved-from vector need not be empty, and leftovers would join the next group.
    appendPhotosRead(*groups.GetGroups().back(), std::move(open.photos));
    open.photos.clear();
  });
  reader.OnRecord(pathTo({"PhotoBlock", "PhotoGroup"}), [&groups, &open](Tree& node) {
    // The group is not added to the list of groups, since it belongs to a photo block that is
    // itself created only when its own record arrives.
    PhotoGroup& group =
        *open.blockGroups.emplace_back(PhotoGroup::Create(&groups, CameraType::Perspective));
    readPhotoGroup(node, group);
    appendPhotosRead(group, std::move(open.photos));
    open.photos.clear();
  });
  reader.OnRecord(pathTo({"PhotoBlock"}), [&groups, &open](Tree& node) {
    readAsList(node, "PhotoBlock", groups, readPhotoGroups);
    appendGroupsRead(*groups.GetBlocks().back(), std::move(open.blockGroups));
    open.blockGroups.clear();
  });
}

}  // namespace

std::optional<StreamedBlockDocument> streamBlockDocument(const Path& file,
                                                         AeroTriangulation& block) {
  // A block is read once, before anything is added to it, so the lists read here replace its own.
  StreamedBlockDocument document{
      {}, {PhotoGroups::Create(&block), new ControlPoints(&block), new TiePoints}};
  BlockRecords& records = document.records;
  XmlRecordReader reader(kAnySize);
  // A reader of the whole tree would take the first alone, and the rest may be as large as a
  // survey.
  reader.DropLaterNamesakes([&file](const std::string& name) {
    logError("the AT document holds a second ", name, ", which is left out:", file);
  });
  // The handlers hold references to this and to records and run while loadPropertyTree parses, so
  // both must outlive that call.
  OpenLists open;
  gatherPhotoGroups(reader, *records.photoGroups, open);
  reader.OnRecord({kRootKey, "ControlPoints", "ControlPoint"}, [&records](Tree& node) {
    readAsList(node, "ControlPoint", *records.controlPoints, readControlPoints);
  });
  reader.OnRecord({kRootKey, "TiePoints", "TiePoint"}, [&records](Tree& node) {
    readAsList(node, "TiePoint", *records.tiePoints, readTiePoints);
  });
  // On failure the partly filled lists go away with the document, and the block keeps its own.
  if (!loadPropertyTree(file, document.rest, Storage::Enciphered, reader)) return std::nullopt;
  return document;
}

// The long lists go straight to the sink instead of through a tree, which would hold a second copy
// of them in memory.
void emitBlock(XmlSink& sink, const AeroTriangulation& block) {
  Tree head;
  FieldWriter fields(head);
  AeroTriangulation::ListState(fields, block);
  // These two are not in ListState because reading them takes readIfPresent, which keeps a value
  // that the document lacks.
  fields("JobId", block.jobId_);
  fields("JobFeedbackPath", block.jobFeedbackPath_);
  if (block.options_) fields("ATOptions", *block.options_);
  if (block.pointClouds_) fields("PointClouds", *block.pointClouds_);
  if (block.enuOrigin_) fields("ENUOrigin", formatOrigin(*block.enuOrigin_));
  writeChildren(sink, head);

  sink.Open("PhotoGroups");
  emitPhotoGroups(sink, *block.photoGroups_);
  sink.Close();
  sink.Open("ControlPoints");
  emitControlPoints(sink, *block.controlPoints_);
  sink.Close();
  sink.Open("TiePoints");
  emitTiePoints(sink, *block.tiePoints_);
  sink.Close();
  for (const auto& reconstruction : block.reconstructions_) {
    writeRecord(sink, Reconstruction::kElementName,
                [&](Tree& node) { writeTree(node, *reconstruction); });
  }
  for (const int id : block.unusedIds_) sink.Text(kUnusedIdKey, std::to_string(id));

  // A second tree, because these fields follow the lists in the document; in head they would be
  // written before them.
  Tree tail;
  FieldWriter tailFields(tail);
  tailFields("ATType", block.atType_);
  tailFields("ImagePathModifiedTime", block.imagePathModifiedTime_);
  writeChildren(sink, tail);
}

void writeTree(Tree& node, const AeroTriangulation& block) {
  TreeBuilder builder(node);
  emitBlock(builder, block);
}

}  // namespace quiltmere::master
