/*
 * Sorts the text of one element into the field of a record that it fills, with an overload of
 * `readField` for each kind of record. An overload offers the text to its fields in turn, and the
 * field whose element name matches stores it. Nothing is kept between calls except the record
 * itself, so a record fills up over many calls, one for each piece of text. Where the same name
 * can mean different fields, `IsIn` decides by the enclosing element.
 */
#include "master/exchange/RecordFields.h"

namespace quiltmere::master::BlocksExchange {
namespace {

using E = Element;

// Works for a record that has all three members. `SRS` and `Photo` do not, so their overloads take
// what they have by themselves.
template <class Record>
void readNaming(const ElementText& text, Record& record) {
  text.Take(E::Name, record.Name);
  text.Take(E::Description, record.Description);
  text.Take(E::SRSId, record.SRSId);
}

/// As `ElementText::Take`, for a field of a record that may not exist yet.
template <class Record, class Field>
void takeInto(const ElementText& text, Element name, optional<Record>& record,
              Field Record::*field) {
  // The name is tested before `engaged` runs, because that call brings the record into being.
  // Without the test, an unrelated element would leave a record of defaults that looks like one
  // from the document.
  if (text.Is(name)) text.StoreIn(engaged(record).*field);
}

// A matrix and the angles go to separate fields. Nothing is converted here and no form is
// preferred, so a pose can end up with several of them.
void readRotation(const ElementText& text, Pose& pose) {
  // The place in this list ties an element to its coefficient. The names run row by row, so M_01
  // must stay second and M_10 fourth.
  text.TakeCoefficient(
      {E::M_00, E::M_01, E::M_02, E::M_10, E::M_11, E::M_12, E::M_20, E::M_21, E::M_22},
      pose.Rotation);
  text.Take(E::Omega, pose.Omega);
  text.Take(E::Phi, pose.Phi);
  text.Take(E::Kappa, pose.Kappa);
  text.Take(E::Heading, pose.Heading);
  text.Take(E::Yaw, pose.Yaw);
  text.Take(E::Pitch, pose.Pitch);
  text.Take(E::Roll, pose.Roll);
}

}  // namespace

void readField(const ElementText& text, Document& document) {
  text.Take(E::BaseImagePath, document.BaseImagePath);
}

void readField(const ElementText& text, SRS& system) {
  text.Take(E::Id, system.id);
  text.Take(E::Name, system.Name);
  // Appending lets a definition that arrives in pieces add up: "ab" and then "cd" give "abcd". For
  // another element the local stays empty and the append changes nothing.
  std::string definition;
  text.Take(E::Definition, definition);
  system.Definition += definition;
}

void readField(const ElementText& text, Block& block) {
  readNaming(text, block);
  text.Take(E::Type, block.Type);
  text.Take(E::PhotoDownsamplingRate, block.PhotoDownsamplingRate);
  text.Take(E::MinimumViewingDistance, block.MinimumViewingDistance);
  text.Take(E::MaximumViewingDistance, block.MaximumViewingDistance);
}

void readField(const ElementText& text, Photogroup& group) {
  readNaming(text, group);
  text.Take(E::CameraModelType, group.CameraModelType);
  text.Take(E::CameraOrientation, group.CameraOrientation);
  text.Take(E::FocalLength, group.FocalLength);
  text.Take(E::FocalLengthPixels, group.FocalLengthPixels);
  text.Take(E::SensorSize, group.SensorSize);
  text.Take(E::PixelSize, group.PixelSize);
  text.Take(E::AspectRatio, group.AspectRatio);
  text.Take(E::Skew, group.Skew);
  // The parent is tested because x and y, or a width and a height, mean nothing by themselves in a
  // group. At most one of these branches runs for a piece of text.
  if (text.IsIn(E::ImageDimensions)) {
    text.Take(E::Width, group.ImageWidth);
    text.Take(E::Height, group.ImageHeight);
  } else if (text.IsIn(E::PrincipalPoint)) {
    text.TakeCoefficient({E::x, E::y}, group.PrincipalPoint);
    text.TakeCoefficient({E::xmm, E::ymm}, group.PrincipalPointMM);
  } else if (text.IsIn(E::Distortion)) {
    // The first coefficient creates the whole `Distortion`, and the others keep their default of
    // 0. A group that gives K1 alone therefore has K2, K3, P1 and P2 at 0, not absent.
    takeInto(text, E::K1, group.Distortion, &Distortion::K1);
    takeInto(text, E::K2, group.Distortion, &Distortion::K2);
    takeInto(text, E::K3, group.Distortion, &Distortion::K3);
    takeInto(text, E::P1, group.Distortion, &Distortion::P1);
    takeInto(text, E::P2, group.Distortion, &Distortion::P2);
  }
}

void readField(const ElementText& text, Photo& photo) {
  text.Take(E::Id, photo.Id);
  text.Take(E::ImagePath, photo.ImagePath);
  text.Take(E::Component, photo.Component);
  text.Take(E::NearDepth, photo.NearDepth);
  text.Take(E::MedianDepth, photo.MedianDepth);
  text.Take(E::FarDepth, photo.FarDepth);
}

// An accuracy that the document leaves out stays NaN, so it must be tested as such before it is
// compared. Without a `Category`, the point counts as surveyed both horizontally and vertically.
void readField(const ElementText& text, ControlPoint& point) {
  readNaming(text, point);
  text.Take(E::Category, point.Category);
  text.Take(E::CheckPoint, point.CheckPoint);
  text.Take(E::HorizontalAccuracy, point.HorizontalAccuracy);
  text.Take(E::VerticalAccuracy, point.VerticalAccuracy);
}

void readField(const ElementText& text, TiePoint& point) {
  readNaming(text, point);
  text.Take(E::Type, point.Type);
  text.Take(E::CheckPoint, point.CheckPoint);
}

// A measurement without a `PhotoId` keeps 0, which looks the same as a reference to a photo
// numbered 0.
void readField(const ElementText& text, Measurement& measurement) {
  text.Take(E::PhotoId, measurement.PhotoId);
  text.Take(E::ImagePath, measurement.ImagePath);
  text.TakeCoefficient({E::x, E::y}, measurement.ImagePosition);
  text.TakeCoefficient({E::xmm, E::ymm}, measurement.ImagePositionMM);
}

void readField(const ElementText& text, optional<Pose>& pose) {
  // Must come first: the next line engages the pose whatever the element's name is, so blank text
  // would otherwise create one. That same line is what makes it valid to dereference `pose` below.
  if (text.IsBlank()) return;
  text.Take(E::SRSId, engaged(pose).SRSId);
  // `Center` starts at zero and is not optional, so x = 5 and y = 7 without a z give (5, 7, 0).
  if (text.IsIn(E::Center)) text.TakeCoefficient({E::x, E::y, E::z}, pose->Center);
  if (text.IsIn(E::Rotation)) readRotation(text, *pose);
}

/// Earlier exports wrote the two sizes as "x" and "y".
template <class Field>
void takeDimensions(const ElementText& text, Field& field) {
  // Both pairs lead to the same two coefficients, so a width may come as `Width` or as `x`. A
  // piece of text has one name and matches one pair at most.
  text.TakeCoefficient({E::Width, E::Height}, field);
  text.TakeCoefficient({E::x, E::y}, field);
}

void readField(const ElementText& text, optional<ExifData>& exif) {
  takeInto(text, E::FocalLength, exif, &ExifData::FocalLength);
  takeInto(text, E::FocalLength35mmEq, exif, &ExifData::FocalLength35mmEq);
  takeInto(text, E::Make, exif, &ExifData::Make);
  takeInto(text, E::Model, exif, &ExifData::Model);
  if (text.IsIn(E::GPS)) {
    takeInto(text, E::Latitude, exif, &ExifData::Latitude);
    takeInto(text, E::Longitude, exif, &ExifData::Longitude);
    takeInto(text, E::Altitude, exif, &ExifData::Altitude);
  } else if (text.IsIn(E::ImageDimensions)) {
    takeDimensions(text, engaged(exif).ImageDimensions);
  } else if (text.IsIn(E::PixelDimensions)) {
    takeDimensions(text, engaged(exif).PixelDimensions);
  } else if (text.IsIn(E::YawPitchRoll)) {
    text.TakeCoefficient({E::x, E::y, E::z}, engaged(exif).YawPitchRoll);
  }
}

}  // namespace quiltmere::master::BlocksExchange
