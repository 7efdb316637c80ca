/*
 * Turns a document's records into exchange XML, in two ways. The write functions fill a tree from
 * the root down, each handing its nested records to the next, and formatDocument turns that tree
 * into text. Their values go through put, which leaves out empty optionals and refuses numbers
 * that are not finite. TiePointStream starts from the same text, cuts it open before the end of
 * the last block and appends tie points as plain text, so its calls must run from the constructor
 * through any number of Write calls to Finish.
 */
#include "master/exchange/DocumentWriter.h"

#include <cmath>
#include <ostream>
#include <stdexcept>

#include "foundation/text/TreeText.h"
#include "foundation/text/TreeVectors.h"

namespace quiltmere::master::BlocksExchange {
namespace {

// These decimals apply to streamed tie points only; values in the tree are formatted by
// addTreeValue.
constexpr int kPositionDecimals = 8;
constexpr int kColourDecimals = 6;
constexpr int kPixelDecimals = 3;
constexpr const char* kAxes[] = {"x", "y", "z"};
constexpr const char* kChannels[] = {"Red", "Green", "Blue"};

void requireFinite(bool finite, std::string_view element) {
  if (!finite)
    throw std::range_error(concat("cannot export a value that is not finite: ", element));
}

// The check covers exactly double and Eigen types, chosen at compile time. Another floating-point
// type, such as float, would need a branch of its own to be checked.
template <class T>
void put(Tree& node, std::string_view key, const T& value) {
  if constexpr (std::is_same_v<T, double>) {
    requireFinite(std::isfinite(value), key);
  } else if constexpr (std::is_base_of_v<Eigen::EigenBase<T>, T>) {
    requireFinite(value.allFinite(), key);
  }
  addTreeValue(node, key, value);
}

// Overload resolution picks this template for an optional because it is the more specialised one.
// An empty optional adds no element, and a held value goes through the check above.
template <class T>
void put(Tree& node, std::string_view key, const optional<T>& value) {
  if (value) put(node, key, *value);
}

template <class Text>
void putUnlessEmpty(Tree& node, std::string_view key, const Text& text) {
  if (!text.empty()) put(node, key, text);
}

template <class Record>
void putNaming(Tree& node, const Record& record) {
  putUnlessEmpty(node, "Name", record.Name);
  putUnlessEmpty(node, "Description", record.Description);
}

// Each record gets a child of its own, in the order of the list. An empty list adds nothing, not
// even the outer part of a key such as "Photogroups.Photogroup".
template <class Records, class Writer>
void addTreeElements(Tree& node, std::string_view key, const Records& records, Writer write) {
  for (const auto& record : records) write(addChild(node, key), record);
}

void writeSRS(Tree& node, const SRS& system) {
  put(node, "Id", system.id);
  put(node, "Name", system.Name);
  put(node, "Definition", system.Definition);
}

void writePose(Tree& node, const Pose& pose) {
  put(node, "SRSId", pose.SRSId);
  // Testing the matrix in the loop condition skips all nine elements when there is none. Row 1,
  // column 2 goes to "Rotation.M_12".
  for (int row = 0; pose.Rotation && row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      put(node, concat("Rotation.M_", row, column), (*pose.Rotation)(row, column));
    }
  }
  put(node, "Rotation.Omega", pose.Omega);
  put(node, "Rotation.Phi", pose.Phi);
  put(node, "Rotation.Kappa", pose.Kappa);
  put(node, "Rotation.Yaw", pose.Yaw);
  put(node, "Rotation.Pitch", pose.Pitch);
  put(node, "Rotation.Roll", pose.Roll);
  put(node, "Center", pose.Center);
}

void putDimensions(Tree& node, std::string_view key, const optional<Eigen::Vector2d>& size) {
  if (!size) return;
  Tree& dimensions = addChild(node, key);
  put(dimensions, "Width", size->x());
  put(dimensions, "Height", size->y());
}

void writeExifData(Tree& node, const ExifData& exif) {
  putDimensions(node, "ImageDimensions", exif.ImageDimensions);
  putDimensions(node, "PixelDimensions", exif.PixelDimensions);
  put(node, "GPS.Latitude", exif.Latitude);
  put(node, "GPS.Longitude", exif.Longitude);
  put(node, "GPS.Altitude", exif.Altitude);
  put(node, "FocalLength", exif.FocalLength);
  put(node, "FocalLength35mmEq", exif.FocalLength35mmEq);
  put(node, "Make", exif.Make);
  put(node, "Model", exif.Model);
  put(node, "YawPitchRoll", exif.YawPitchRoll);
}

void writePhoto(Tree& node, const Photo& photo) {
  put(node, "Id", photo.Id);
  put(node, "ImagePath", photo.ImagePath);
  put(node, "Component", photo.Component);
  put(node, "NearDepth", photo.NearDepth);
  put(node, "MedianDepth", photo.MedianDepth);
  put(node, "FarDepth", photo.FarDepth);
  if (photo.Pose) writePose(addChild(node, "Pose"), *photo.Pose);
  if (photo.PoseMetadata) writePose(addChild(node, "Pose.Metadata"), *photo.PoseMetadata);
  if (photo.ExifData) writeExifData(addChild(node, "ExifData"), *photo.ExifData);
}

void writeDistortion(Tree& node, const Distortion& distortion) {
  put(node, "K1", distortion.K1);
  put(node, "K2", distortion.K2);
  put(node, "K3", distortion.K3);
  put(node, "P1", distortion.P1);
  put(node, "P2", distortion.P2);
}

void writePhotogroup(Tree& node, const Photogroup& group) {
  put(node, "SRSId", group.SRSId);
  putNaming(node, group);
  put(node, "ImageDimensions.Width", group.ImageWidth);
  put(node, "ImageDimensions.Height", group.ImageHeight);
  put(node, "CameraModelType", group.CameraModelType);
  // The band is the same for every group and comes from no field of the record.
  put(node, "CameraModelBand", "Visible");
  put(node, "FocalLength", group.FocalLength);
  put(node, "FocalLengthPixels", group.FocalLengthPixels);
  put(node, "SensorSize", group.SensorSize);
  put(node, "PixelSize", group.PixelSize);
  put(node, "PrincipalPoint", group.PrincipalPoint);
  put(node, "CameraOrientation", group.CameraOrientation);
  if (group.Distortion) writeDistortion(addChild(node, "Distortion"), *group.Distortion);
  put(node, "AspectRatio", group.AspectRatio);
  put(node, "Skew", group.Skew);
  addTreeElements(node, "Photo", group.Photos, writePhoto);
}

void writeMeasurement(Tree& node, const Measurement& measurement) {
  put(node, "PhotoId", measurement.PhotoId);
  put(node, "ImagePath", measurement.ImagePath);
  // Without a position the measurement still names its photo, but has neither x nor y.
  if (!measurement.ImagePosition) return;
  put(node, "x", measurement.ImagePosition->x());
  put(node, "y", measurement.ImagePosition->y());
}

void writeControlPoint(Tree& node, const ControlPoint& point) {
  putNaming(node, point);
  put(node, "SRSId", point.SRSId);
  put(node, "Category", point.Category);
  put(node, "CheckPoint", point.CheckPoint);
  addTreeElements(node, "Measurement", point.Measurements, writeMeasurement);
  // The two halves of a position are written independently. A point at (10, 20, 5) surveyed only
  // vertically gets z = 5 and its vertical accuracy, with no x or y that would pass for surveyed
  // values.
  if (point.IsSurveyedHorizontally()) {
    // The explicit Vector2d matters because put would otherwise deduce the type of Eigen's head
    // expression instead of a plain vector.
    if (point.Position) put(node, "Position", Eigen::Vector2d(point.Position->head<2>()));
    put(node, "HorizontalAccuracy", point.HorizontalAccuracy);
  }
  if (point.IsSurveyedVertically()) {
    if (point.Position) put(node, "Position.z", point.Position->z());
    put(node, "VerticalAccuracy", point.VerticalAccuracy);
  }
}

void writeTiePoint(Tree& node, const TiePoint& point) {
  put(node, "Id", point.Id);
  put(node, "SRSId", point.SRSId);
  putNaming(node, point);
  put(node, "Position", point.Position);
  for (int i = 0; point.Color && i < 3; ++i) {
    put(node, concat("Color.", kChannels[i]), (*point.Color)[i]);
  }
  put(node, "Type", point.Type);
  if (point.CheckPoint) put(node, "CheckPoint", true);
  addTreeElements(node, "Measurement", point.Measurements, writeMeasurement);
}

void writeControlPointList(Tree& node, const ControlPointList& list) {
  put(node, "SRSId", list.SRSId);
  addTreeElements(node, "ControlPoint", list.Points, writeControlPoint);
}

void writeTiePointList(Tree& node, const TiePointList& list) {
  put(node, "SRSId", list.SRSId);
  addTreeElements(node, "TiePoint", list.Points, writeTiePoint);
}

void writeBlock(Tree& node, const Block& block) {
  putNaming(node, block);
  putUnlessEmpty(node, "Type", block.Type);
  put(node, "PhotoDownsamplingRate", block.PhotoDownsamplingRate);
  put(node, "MinimumViewingDistance", block.MinimumViewingDistance);
  put(node, "MaximumViewingDistance", block.MaximumViewingDistance);
  put(node, "SRSId", block.SRSId);
  addTreeElements(node, "Photogroups.Photogroup", block.Photogroups, writePhotogroup);
  if (block.ControlPoints) {
    writeControlPointList(addChild(node, "ControlPoints"), *block.ControlPoints);
  }
  // Tie points stay the last child of a block, the same place where TiePointStream adds its own.
  if (block.TiePoints) writeTiePointList(addChild(node, "TiePoints"), *block.TiePoints);
}

}  // namespace

void writeDocument(Tree& node, const Document& document) {
  put(node, "<xmlattr>.version", "3.2");
  addTreeElements(node, "SpatialReferenceSystems.SRS", document.SpatialReferenceSystems, writeSRS);
  put(node, "BaseImagePath", document.BaseImagePath);
  addTreeElements(node, "Block", document.Blocks, writeBlock);
}

std::string formatDocument(const Document& document) {
  Tree tree;
  // The closing tag that Finish writes by hand must match this root name.
  writeDocument(addChild(tree, "BlocksExchange"), document);
  return formatXml(tree);
}

TiePointStream::TiePointStream(std::ostream& stream, const Document& document) : stream_(stream) {
  std::string head = formatDocument(document);
  // Erasing from the last "</Block>" also drops the root's closing tag, and Finish writes both
  // again. The search cannot stop at "</BlocksExchange>", since the ">" must follow directly. If
  // no such tag exists, rfind returns npos and erase throws std::out_of_range.
  head.erase(head.rfind("</Block>"));
  // One tab is enough here because the indentation of the removed tag is still at the end of the
  // head, provided formatXml indents a block by one tab.
  stream_ << head << "\t<TiePoints>\n";
}

// The whole element is built in text_ before the stream sees it, so a number that is not finite
// throws without leaving half a tie point behind. Assigning to the same string for each track lets
// its capacity be reused.
void TiePointStream::Write(const core::CalibrationPoint& track) {
  constexpr double kBrightest = 255;
  text_ = "\t\t\t<TiePoint>\n\t\t\t\t<Position>\n";
  for (int i = 0; i < 3; ++i) AppendValue(kAxes[i], track.position[i], kPositionDecimals);
  text_ += "\t\t\t\t</Position>\n\t\t\t\t<Color>\n";
  for (int i = 0; i < 3; ++i)
    AppendValue(kChannels[i], track.flags[i] / kBrightest, kColourDecimals);
  text_ += "\t\t\t\t</Color>\n";
  for (const core::Measurement& measurement : track.measurements) {
    text_ += "\t\t\t\t<Measurement>\n";
    // The ID passes through a double, and zero decimals keep it a whole number.
    AppendValue("PhotoId", measurement.viewId, 0);
    for (int i = 0; i < 2; ++i) AppendValue(kAxes[i], measurement.pixel[i], kPixelDecimals);
    text_ += "\t\t\t\t</Measurement>\n";
  }
  text_ += "\t\t\t</TiePoint>\n";
  stream_ << text_;
}

// No destructor does this, so the caller must call it once, after the last Write. With no tracks
// written, the list is simply empty.
void TiePointStream::Finish() { stream_ << "\t\t</TiePoints>\n\t</Block>\n</BlocksExchange>\n"; }

// The name goes into the tags unescaped, so it has to be a valid element name. The five tabs suit
// children of Position, Color and Measurement alike.
void TiePointStream::AppendValue(std::string_view name, double value, int decimals) {
  requireFinite(std::isfinite(value), name);
  text_.append("\t\t\t\t\t<").append(name).append(">").append(formatFixed(value, decimals));
  text_.append("</").append(name).append(">\n");
}

}  // namespace quiltmere::master::BlocksExchange
