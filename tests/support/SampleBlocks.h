#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

// What a BlocksExchange document says of its block, read with Boost's own parser so that none of
// the library's code stands between a document and the figures that a test expects of it.

namespace quiltmere::test {

/// A pinhole camera with radial distortion where a photo was taken, as the document gives it.
struct DocumentCamera {
  Eigen::Matrix3d rotation;  // from the document's frame to the camera's
  Eigen::Vector3d centre;
  double focalPixels = 0;
  Eigen::Vector2d principalPoint;
  double k1 = 0, k2 = 0, k3 = 0;

  Eigen::Vector2d Project(const Eigen::Vector3d& point) const {
    const Eigen::Vector3d inCamera = rotation * (point - centre);
    const Eigen::Vector2d ideal = inCamera.head<2>() / inCamera.z();
    const double r2 = ideal.squaredNorm();
    return focalPixels * (1 + r2 * (k1 + r2 * (k2 + r2 * k3))) * ideal + principalPoint;
  }
};

struct DocumentTiePoint {
  Eigen::Vector3d position;
  std::vector<std::pair<int, Eigen::Vector2d>> measurements;  // photo ID, pixel
};

struct SampleBlock {
  std::string name;                     // trimmed
  std::vector<std::string> groupNames;  // trimmed
  std::vector<int> photoIds;            // in the document's order
  std::size_t controlPoints = 0;
  std::size_t checkPoints = 0;
  std::size_t controlPointsInThreePhotos = 0;  // measured in three or more of the block's photos
  std::optional<std::string> system;           // the definition of the block's own system
  /// The tie points with a position and two or more measurements of the block's photos, with
  /// only those measurements: what a block keeps.
  std::vector<DocumentTiePoint> tiePoints;
  /// By photo ID; only when every photo has a pose and a camera that `DocumentCamera` describes,
  /// in one earth-centred or local frame with the tie points.
  std::optional<std::map<int, DocumentCamera>> cameras;

  std::size_t TieMeasurements() const {
    std::size_t count = 0;
    for (const auto& point : tiePoints) count += point.measurements.size();
    return count;
  }

  /// Whether the name is one that any project takes as it stands for a block's folder.
  bool HasPlainName() const {
    return !name.empty() && name != "." && name != ".." && name.size() < 100 &&
           name.find_first_of("/\\:*?\"<>|") == std::string::npos;
  }

  /// Whether a kept tie point is measured in the photo.
  bool IsSeen(int photo) const {
    return std::any_of(tiePoints.begin(), tiePoints.end(), [&](const DocumentTiePoint& point) {
      return std::any_of(point.measurements.begin(), point.measurements.end(),
                         [&](const auto& seen) { return seen.first == photo; });
    });
  }

  int LargestPhotoId() const {
    return photoIds.empty() ? 0 : *std::max_element(photoIds.begin(), photoIds.end());
  }

  /// Whether the block's frame is on the earth: none when its system is one that this reading
  /// cannot tell.
  std::optional<bool> Georeferenced() const {
    if (!system) return std::nullopt;
    if (system->rfind("EPSG:", 0) == 0) return true;
    if (system->rfind("Local", 0) == 0) return false;
    return std::nullopt;
  }

  /// The pixel errors of each kept tie point's measurements; none without `cameras`.
  std::optional<std::vector<std::vector<double>>> ReprojectionErrors() const {
    if (!cameras) return std::nullopt;
    std::vector<std::vector<double>> errors;
    for (const auto& point : tiePoints) {
      auto& ofPoint = errors.emplace_back();
      for (const auto& [photo, pixel] : point.measurements)
        ofPoint.push_back((cameras->at(photo).Project(point.position) - pixel).norm());
    }
    return errors;
  }

  /// The root mean square of all the tie points' measurement errors.
  std::optional<double> ReprojectionRms() const {
    const auto errors = ReprojectionErrors();
    if (!errors) return std::nullopt;
    double sum = 0;
    std::size_t count = 0;
    for (const auto& ofPoint : *errors) {
      for (const double error : ofPoint) sum += error * error;
      count += ofPoint.size();
    }
    return count == 0 ? std::nullopt : std::optional(std::sqrt(sum / static_cast<double>(count)));
  }
};

namespace detail {

using Node = boost::property_tree::ptree;

inline std::optional<Eigen::Vector3d> vectorAt(const Node& node, const std::string& key) {
  const auto x = node.get_optional<double>(key + ".x");
  const auto y = node.get_optional<double>(key + ".y");
  const auto z = node.get_optional<double>(key + ".z");
  if (!x || !y || !z) return std::nullopt;
  return Eigen::Vector3d(*x, *y, *z);
}

inline std::string trimmed(std::string text) {
  boost::algorithm::trim(text);
  return text;
}

/// The camera of a photo, when the closed form of `DocumentCamera` covers it.
inline std::optional<DocumentCamera> cameraOf(const Node& group, const Node& photo) {
  const std::string type = trimmed(group.get("CameraModelType", "Perspective"));
  const std::string orientation = trimmed(group.get("CameraOrientation", "XRightYDown"));
  const auto focal = group.get_optional<double>("FocalLengthPixels");
  const auto cx = group.get_optional<double>("PrincipalPoint.x");
  const auto cy = group.get_optional<double>("PrincipalPoint.y");
  if (type != "Perspective" || orientation != "XRightYDown" || !focal || !cx || !cy ||
      group.get("AspectRatio", 1.0) != 1.0 || group.get("Skew", 0.0) != 0.0 ||
      group.get("Distortion.P1", 0.0) != 0.0 || group.get("Distortion.P2", 0.0) != 0.0 ||
      group.count("SRSId") || photo.get_child_optional("Pose.SRSId")) {
    return std::nullopt;
  }
  DocumentCamera camera;
  const auto centre = vectorAt(photo, "Pose.Center");
  if (!centre) return std::nullopt;
  camera.centre = *centre;
  for (int i = 0; i < 9; ++i) {
    const auto value = photo.get_optional<double>("Pose.Rotation.M_" + std::to_string(i / 3) +
                                                  std::to_string(i % 3));
    if (!value) return std::nullopt;
    camera.rotation(i / 3, i % 3) = *value;
  }
  camera.focalPixels = *focal;
  camera.principalPoint = {*cx, *cy};
  camera.k1 = group.get("Distortion.K1", 0.0);
  camera.k2 = group.get("Distortion.K2", 0.0);
  camera.k3 = group.get("Distortion.K3", 0.0);
  return camera;
}

}  // namespace detail

/// Reads the first block of a BlocksExchange document.
inline SampleBlock readSampleBlock(const boost::filesystem::path& file) {
  using detail::Node;
  Node document;
  boost::property_tree::read_xml(file.string(), document);
  const Node& root = document.get_child("BlocksExchange");
  const Node& block = root.get_child("Block");
  const Node none;  // what a missing list reads as
  SampleBlock result;
  result.name = detail::trimmed(block.get("Name", ""));

  const auto systemId = block.get_optional<std::string>("SRSId");
  if (systemId) {
    for (const auto& [key, system] : root.get_child("SpatialReferenceSystems", none)) {
      if (key == "SRS" && detail::trimmed(system.get("Id", "")) == detail::trimmed(*systemId))
        result.system = detail::trimmed(system.get("Definition", ""));
    }
  }
  // Positions in degrees or in a map projection are no frame for a pinhole.
  const bool cartesian =
      !systemId ||
      (result.system && (*result.system == "EPSG:4978" || result.system->rfind("Local", 0) == 0));

  std::map<int, DocumentCamera> cameras;
  bool allCovered = cartesian;
  for (const auto& [groupsKey, group] : block.get_child("Photogroups", none)) {
    if (groupsKey != "Photogroup") continue;
    result.groupNames.push_back(detail::trimmed(group.get("Name", "")));
    for (const auto& [key, photo] : group) {
      if (key != "Photo") continue;
      const int id = photo.get<int>("Id");
      result.photoIds.push_back(id);
      const auto camera = detail::cameraOf(group, photo);
      if (camera) cameras.emplace(id, *camera);
      allCovered = allCovered && camera;
    }
  }
  if (allCovered) result.cameras = std::move(cameras);

  const std::vector<int>& ids = result.photoIds;
  const auto isPhoto = [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  for (const auto& [key, point] : block.get_child("ControlPoints", none)) {
    if (key != "ControlPoint") continue;
    ++result.controlPoints;
    if (detail::trimmed(point.get("CheckPoint", "false")) == "true") ++result.checkPoints;
    std::size_t photos = 0;
    for (const auto& [name, seen] : point)
      photos += name == "Measurement" && isPhoto(seen.get<int>("PhotoId"));
    result.controlPointsInThreePhotos += photos >= 3;
  }

  for (const auto& [key, point] : block.get_child("TiePoints", none)) {
    if (key != "TiePoint") continue;
    const auto position = detail::vectorAt(point, "Position");
    if (!position) continue;
    if (point.count("SRSId")) result.cameras.reset();
    DocumentTiePoint kept{*position, {}};
    for (const auto& [name, seen] : point) {
      if (name != "Measurement") continue;
      const int photo = seen.get<int>("PhotoId");
      if (!isPhoto(photo)) continue;
      kept.measurements.emplace_back(photo,
                                     Eigen::Vector2d(seen.get<double>("x"), seen.get<double>("y")));
    }
    if (kept.measurements.size() >= 2) result.tiePoints.push_back(std::move(kept));
  }
  return result;
}

}  // namespace quiltmere::test
