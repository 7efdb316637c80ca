#include "master/exchange/RecordFields.h"

namespace quiltmere::master::BlocksExchange {
namespace {

template <class Record>
void readNaming(const ElementText& text, Record& record) {
  text.Take("Name", record.Name);
  text.Take("Description", record.Description);
  text.Take("SRSId", record.SRSId);
}

/// As `ElementText::Take`, for a field of a record that may not exist yet.
template <class Record, class Field>
void takeInto(const ElementText& text, std::string_view name, optional<Record>& record,
              Field Record::*field) {
  if (text.Is(name)) text.StoreIn(engaged(record).*field);
}

void readRotation(const ElementText& text, Pose& pose) {
  text.TakeCoefficient({"M_00", "M_01", "M_02", "M_10", "M_11", "M_12", "M_20", "M_21", "M_22"},
                       pose.Rotation);
  text.Take("Omega", pose.Omega);
  text.Take("Phi", pose.Phi);
  text.Take("Kappa", pose.Kappa);
  text.Take("Heading", pose.Heading);
  text.Take("Yaw", pose.Yaw);
  text.Take("Pitch", pose.Pitch);
  text.Take("Roll", pose.Roll);
}

}  // namespace

void readField(const ElementText& text, Document& document) {
  text.Take("BaseImagePath", document.BaseImagePath);
}

void readField(const ElementText& text, SRS& system) {
  text.Take("Id", system.id);
  text.Take("Name", system.Name);
  std::string definition;
  text.Take("Definition", definition);
  system.Definition += definition;
}

void readField(const ElementText& text, Block& block) {
  readNaming(text, block);
  text.Take("Type", block.Type);
  text.Take("PhotoDownsamplingRate", block.PhotoDownsamplingRate);
  text.Take("MinimumViewingDistance", block.MinimumViewingDistance);
  text.Take("MaximumViewingDistance", block.MaximumViewingDistance);
}

void readField(const ElementText& text, Photogroup& group) {
  readNaming(text, group);
  text.Take("CameraModelType", group.CameraModelType);
  text.Take("CameraOrientation", group.CameraOrientation);
  text.Take("FocalLength", group.FocalLength);
  text.Take("FocalLengthPixels", group.FocalLengthPixels);
  text.Take("SensorSize", group.SensorSize);
  text.Take("PixelSize", group.PixelSize);
  text.Take("AspectRatio", group.AspectRatio);
  text.Take("Skew", group.Skew);
  if (text.IsIn("ImageDimensions")) {
    text.Take("Width", group.ImageWidth);
    text.Take("Height", group.ImageHeight);
  } else if (text.IsIn("PrincipalPoint")) {
    text.TakeCoefficient({"x", "y"}, group.PrincipalPoint);
    text.TakeCoefficient({"xmm", "ymm"}, group.PrincipalPointMM);
  } else if (text.IsIn("Distortion")) {
    takeInto(text, "K1", group.Distortion, &Distortion::K1);
    takeInto(text, "K2", group.Distortion, &Distortion::K2);
    takeInto(text, "K3", group.Distortion, &Distortion::K3);
    takeInto(text, "P1", group.Distortion, &Distortion::P1);
    takeInto(text, "P2", group.Distortion, &Distortion::P2);
  }
}

void readField(const ElementText& text, Photo& photo) {
  text.Take("Id", photo.Id);
  text.Take("ImagePath", photo.ImagePath);
  text.Take("Component", photo.Component);
  text.Take("NearDepth", photo.NearDepth);
  text.Take("MedianDepth", photo.MedianDepth);
  text.Take("FarDepth", photo.FarDepth);
}

void readField(const ElementText& text, ControlPoint& point) {
  readNaming(text, point);
  text.Take("Category", point.Category);
  text.Take("CheckPoint", point.CheckPoint);
  text.Take("HorizontalAccuracy", point.HorizontalAccuracy);
  text.Take("VerticalAccuracy", point.VerticalAccuracy);
}

void readField(const ElementText& text, TiePoint& point) {
  readNaming(text, point);
  text.Take("Type", point.Type);
  text.Take("CheckPoint", point.CheckPoint);
}

void readField(const ElementText& text, Measurement& measurement) {
  text.Take("PhotoId", measurement.PhotoId);
  text.Take("ImagePath", measurement.ImagePath);
  text.TakeCoefficient({"x", "y"}, measurement.ImagePosition);
  text.TakeCoefficient({"xmm", "ymm"}, measurement.ImagePositionMM);
}

void readField(const ElementText& text, optional<Pose>& pose) {
  if (text.IsBlank()) return;
  text.Take("SRSId", engaged(pose).SRSId);
  if (text.IsIn("Center")) text.TakeCoefficient({"x", "y", "z"}, pose->Center);
  if (text.IsIn("Rotation")) readRotation(text, *pose);
}

/// Earlier exports wrote the two sizes as "x" and "y".
template <class Field>
void takeDimensions(const ElementText& text, Field& field) {
  text.TakeCoefficient({"Width", "Height"}, field);
  text.TakeCoefficient({"x", "y"}, field);
}

void readField(const ElementText& text, optional<ExifData>& exif) {
  takeInto(text, "FocalLength", exif, &ExifData::FocalLength);
  takeInto(text, "FocalLength35mmEq", exif, &ExifData::FocalLength35mmEq);
  takeInto(text, "Make", exif, &ExifData::Make);
  takeInto(text, "Model", exif, &ExifData::Model);
  if (text.IsIn("GPS")) {
    takeInto(text, "Latitude", exif, &ExifData::Latitude);
    takeInto(text, "Longitude", exif, &ExifData::Longitude);
    takeInto(text, "Altitude", exif, &ExifData::Altitude);
  } else if (text.IsIn("ImageDimensions")) {
    takeDimensions(text, engaged(exif).ImageDimensions);
  } else if (text.IsIn("PixelDimensions")) {
    takeDimensions(text, engaged(exif).PixelDimensions);
  } else if (text.IsIn("YawPitchRoll")) {
    text.TakeCoefficient({"x", "y", "z"}, engaged(exif).YawPitchRoll);
  }
}

}  // namespace quiltmere::master::BlocksExchange
