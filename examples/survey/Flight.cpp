// The survey's truth is made here, in a local east-north-up frame, and written in the frames that
// the document uses. Only the standard library is needed.

#include "Flight.h"

#include <array>
#include <cmath>
#include <fstream>
#include <locale>
#include <vector>

namespace {

using Vector = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;
// The WGS 84 ellipsoid, in metres.
constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kFlattening = 1 / 298.257223563;
// Ouchy, on the shore of Lake Geneva.
constexpr double kLatitude = 46.5065, kLongitude = 6.6268, kGroundHeight = 425.0;

constexpr int kImageWidth = 1000, kImageHeight = 750;
// From 80 m up, a focal length of 800 pixels gives 10 pixels per metre on the ground, so a photo
// covers about 100 by 75 m.
constexpr double kFocalPixels = 800, kFlightHeight = 80;
constexpr int kStripCount = 3, kPhotosPerStrip = 4;
// Used along and between the strips: neighbours overlap by about three quarters along a strip and
// two thirds across.
constexpr double kPhotoSpacing = 25;
// Two points at each grid place make 2016 tie points.
constexpr int kPointColumns = 36, kPointRows = 28;
constexpr double kPointSpacing = 3, kScaleShift = 0.04;

// `Vector` is an alias of a standard type, so argument-dependent lookup does not find these
// operators; their users have to be in this namespace.
Vector operator+(const Vector& a, const Vector& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vector operator-(const Vector& a, const Vector& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vector operator*(double s, const Vector& a) { return {s * a[0], s * a[1], s * a[2]}; }
double dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double eccentricitySquared() { return kFlattening * (2 - kFlattening); }

// Takes degrees, latitude first, while `geodeticFromEcef` returns longitude first. `n` is the
// distance from the surface to the polar axis along the vertical; z shortens it because the
// ellipsoid is flattened.
Vector ecefFromGeodetic(double latitude, double longitude, double height) {
  const double phi = latitude * kPi / 180, lambda = longitude * kPi / 180;
  const double n =
      kSemiMajorAxis / std::sqrt(1 - eccentricitySquared() * std::sin(phi) * std::sin(phi));
  return {(n + height) * std::cos(phi) * std::cos(lambda),
          (n + height) * std::cos(phi) * std::sin(lambda),
          (n * (1 - eccentricitySquared()) + height) * std::sin(phi)};
}

/// Longitude and latitude in degrees, and the height above the ellipsoid.
Vector geodeticFromEcef(const Vector& ecef) {
  const double p = std::hypot(ecef[0], ecef[1]);
  // This first guess is exact for a point on the ellipsoid itself; the loop corrects it for the
  // height.
  double phi = std::atan2(ecef[2], p * (1 - eccentricitySquared())), height = 0;
  // Height and latitude depend on each other, so each pass takes the height from the last latitude
  // and then a better latitude from that height. Dividing by the cosine rules out the poles, far
  // from this site.
  for (int i = 0; i < 10; ++i) {
    const double n =
        kSemiMajorAxis / std::sqrt(1 - eccentricitySquared() * std::sin(phi) * std::sin(phi));
    height = p / std::cos(phi) - n;
    phi = std::atan2(ecef[2], p * (1 - eccentricitySquared() * n / (n + height)));
  }
  return {std::atan2(ecef[1], ecef[0]) * 180 / kPi, phi * 180 / kPi, height};
}

/// The local frame: its origin, and its east, north and up directions, all in ECEF.
struct Frame {
  // Members are initialised in the order of their declaration, so the angles must stay above the
  // three axes that use them.
  Vector origin = ecefFromGeodetic(kLatitude, kLongitude, kGroundHeight);
  double phi = kLatitude * kPi / 180, lambda = kLongitude * kPi / 180;
  Vector east{-std::sin(lambda), std::cos(lambda), 0};
  Vector north{-std::sin(phi) * std::cos(lambda), -std::sin(phi) * std::sin(lambda), std::cos(phi)};
  Vector up{std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};

  // The axes are unit vectors at right angles, so metres stay metres. The frame is a flat tangent
  // plane: up is the same direction everywhere in the survey.
  Vector ToEcef(const Vector& enu) const {
    return origin + enu[0] * east + enu[1] * north + enu[2] * up;
  }
};

// A place in the local frame and its colour, each channel from 0 to 255.
struct Point {
  Vector enu;
  std::array<int, 3> rgb;
};

/// A gentle slope with a house on it, a road across, and grass elsewhere.
Point groundAt(double east, double north) {
  // The house spans 1 to 15 m east and 11 to 1 m south of the origin.
  const bool onHouse = std::abs(east - 8) < 7 && std::abs(north + 6) < 5;
  // The 3 m are measured northwards from the road's middle line, not at right angles to it.
  const bool onRoad = std::abs(north - 0.4 * east - 14) < 3;
  // The waves stay within 2 m and the slope adds 3 cm per metre north, so all the ground lies far
  // below the cameras.
  const double height = 2 * std::sin(east / 17) * std::cos(north / 23) + 0.03 * north;
  // From -20 to 20, which keeps the shaded channels between 50 and 200. It gives the surfaces some
  // texture.
  const int shade = static_cast<int>(20 * std::sin(east * 1.7) * std::cos(north * 1.3));
  if (onHouse) return {{east, north, height + 6}, {180 + shade, 60, 40}};
  if (onRoad) return {{east, north, height + 0.1}, {120 + shade, 120 + shade, 125 + shade}};
  return {{east, north, height}, {70 + shade, 140 + shade, 50}};
}

struct Photo {
  Vector centre;
  /// Where an ENU point appears, if the photo sees it.
  bool Sees(const Point& point, double& x, double& y) const {
    // `x` and `y` are written even when the answer is false, so callers must test it before they
    // use them.
    const Vector d = point.enu - centre;
    // The camera looks straight down, with the image's x to the east and its y to the south.
    const double depth = -d[2];
    // A point 10 m east of the camera and 80 m below it appears at x = 500 + 800 * 10 / 80 = 600.
    x = kImageWidth / 2.0 + kFocalPixels * d[0] / depth;
    y = kImageHeight / 2.0 - kFocalPixels * d[1] / depth;
    // The depth must be tested too, since a point above the camera would also project into the
    // picture, mirrored.
    return depth > 0 && x > 0 && y > 0 && x < kImageWidth && y < kImageHeight;
  }
};

std::vector<Photo> flight() {
  std::vector<Photo> photos;
  for (int strip = 0; strip < kStripCount; ++strip) {
    for (int i = 0; i < kPhotosPerStrip; ++i) {
      // Every other strip is flown back: in strip 1 the first photo has `along` 3, so ids 5 to 8
      // run from east to west.
      const int along = strip % 2 ? kPhotosPerStrip - 1 - i : i;
      // 1.5 and 1.0 are the middles of four photos and three strips and go with those counts. The
      // centres lie from -37.5 to 37.5 m east and from -25 to 25 m north.
      photos.push_back(
          {{(along - 1.5) * kPhotoSpacing, (strip - 1.0) * kPhotoSpacing, kFlightHeight}});
    }
  }
  return photos;
}

// Writes the exact projections, without noise, into each photo that sees the point. The id is the
// index plus one, as in `writePhotos`; the two must agree.
void writeMeasurements(std::ostream& out, const std::vector<Photo>& photos, const Point& point) {
  for (std::size_t id = 0; id < photos.size(); ++id) {
    double x, y;
    if (!photos[id].Sees(point, x, y)) continue;
    out << "<Measurement><PhotoId>" << id + 1 << "</PhotoId><x>" << x << "</x><y>" << y
        << "</y></Measurement>\n";
  }
}

// The meaning of x, y and z depends on the caller: ECEF metres, or longitude, latitude and height
// for control points.
void writeVector(std::ostream& out, const char* element, const Vector& v) {
  out << '<' << element << "><x>" << v[0] << "</x><y>" << v[1] << "</y><z>" << v[2] << "</z></"
      << element << ">\n";
}

void writePhotos(std::ostream& out, const Frame& frame, const std::vector<Photo>& photos) {
  out << "<Photogroups><Photogroup><Name>Drone camera</Name>\n"
      << "<ImageDimensions><Width>" << kImageWidth << "</Width><Height>" << kImageHeight
      << "</Height></ImageDimensions>\n<CameraModelType>Perspective</CameraModelType>\n"
      << "<FocalLengthPixels>" << kFocalPixels << "</FocalLengthPixels>\n<PrincipalPoint><x>"
      << kImageWidth / 2.0 << "</x><y>" << kImageHeight / 2.0 << "</y></PrincipalPoint>\n"
      << "<CameraOrientation>XRightYDown</CameraOrientation>\n";
  // Rows: the camera's axes in ECEF.
  const std::array<Vector, 3> rows = {frame.east, -1 * frame.north, -1 * frame.up};
  // All photos share one rotation, as every camera looks straight down in the same frame.
  for (std::size_t id = 0; id < photos.size(); ++id) {
    // File names count from 100 and ids from 1, so photo 1 is DJI_100.JPG.
    out << "<Photo><Id>" << id + 1 << "</Id><ImagePath>photos/DJI_" << 100 + id
        << ".JPG</ImagePath><Pose><Rotation>";
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c)
        out << "<M_" << r << c << '>' << rows[r][c] << "</M_" << r << c << '>';
    }
    out << "</Rotation>\n";
    writeVector(out, "Center", frame.ToEcef(photos[id].centre));
    out << "</Pose></Photo>\n";
  }
  out << "</Photogroup></Photogroups>\n";
}

void writeControlPoints(std::ostream& out, const Frame& frame, const std::vector<Photo>& photos) {
  const std::array<std::array<double, 2>, 5> places = {
      {{-35, -25}, {35, -25}, {35, 25}, {-35, 25}, {2, 3}}};
  out << "<ControlPoints>\n";
  for (std::size_t i = 0; i < places.size(); ++i) {
    // The height comes from the same ground as the tie points, so both describe one surface.
    const Point point = groundAt(places[i][0], places[i][1]);
    // Control points name system 1, the geographic one, while the block around them uses system 0.
    // The fifth, near the middle, is a check point.
    out << "<ControlPoint><Name>GCP" << i + 1 << "</Name><SRSId>1</SRSId>"
        << "<Category>Full</Category><CheckPoint>" << (i + 1 == places.size() ? "true" : "false")
        << "</CheckPoint>\n";
    writeMeasurements(out, photos, point);
    // Longitude comes first, so it lands in x.
    writeVector(out, "Position", geodeticFromEcef(frame.ToEcef(point.enu)));
    out << "<HorizontalAccuracy>0.01</HorizontalAccuracy><VerticalAccuracy>0.01"
        << "</VerticalAccuracy></ControlPoint>\n";
  }
  out << "</ControlPoints>\n";
}

void writeTiePoints(std::ostream& out, const Frame& frame, const std::vector<Photo>& photos) {
  out << "<TiePoints>\n";
  // Rows run from 42 m south to 39 m north; columns start 54 m west, or 52.5 m in the shifted
  // rows.
  for (int row = 0; row < kPointRows; ++row) {
    for (int column = 0; column < kPointColumns; ++column) {
      // Features are not found on a grid: shift every other row.
      const double east = (column - kPointColumns / 2 + 0.5 * (row % 2)) * kPointSpacing;
      const double north = (row - kPointRows / 2) * kPointSpacing;
      // A feature is found at more than one scale, a few centimetres apart.
      for (const double shift : {0.0, kScaleShift}) {
        // The ground is asked again at the shifted place, so that the second point lies on the
        // surface too.
        const Point point = groundAt(east + shift, north + shift);
        out << "<TiePoint>";
        writeVector(out, "Position", frame.ToEcef(point.enu));
        // Colours are written from 0 to 1: a channel of 120 becomes about 0.47.
        out << "<Color><Red>" << point.rgb[0] / 255.0 << "</Red><Green>" << point.rgb[1] / 255.0
            << "</Green><Blue>" << point.rgb[2] / 255.0 << "</Blue></Color>\n";
        writeMeasurements(out, photos, point);
        out << "</TiePoint>\n";
      }
    }
  }
  out << "</TiePoints>\n";
}

}  // namespace

bool writeSyntheticFlight(const boost::filesystem::path& file) {
  const Frame frame;
  const std::vector<Photo> photos = flight();
  // If the file cannot be opened, the writes below do nothing and the final test returns false.
  std::ofstream out(file.string());
  // Keeps the decimal point and leaves out digit grouping, whatever the program's global locale.
  out.imbue(std::locale::classic());
  // Seventeen significant digits bring a double back exactly when it is read.
  out.precision(17);
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<BlocksExchange version=\"3.2\">\n"
      << "<SpatialReferenceSystems>\n"
      << "<SRS><Id>0</Id><Name>ECEF</Name><Definition>EPSG:4978</Definition></SRS>\n"
      << "<SRS><Id>1</Id><Name>WGS 84</Name><Definition>EPSG:4326</Definition></SRS>\n"
      << "</SpatialReferenceSystems>\n<Block><Name>Ouchy</Name><SRSId>0</SRSId>\n";
  // The three writers get the same `photos`, since measurements refer to photos by their place in
  // it.
  writePhotos(out, frame, photos);
  writeControlPoints(out, frame, photos);
  writeTiePoints(out, frame, photos);
  out << "</Block>\n</BlocksExchange>\n";
  // Flushed before the test, so that an error in writing the last buffered text counts as well.
  return out.flush().good();
}
