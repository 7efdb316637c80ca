#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <Eigen/Core>

namespace quiltmere::core {

struct E57Element;

struct E57Limits {
  double minimum = 0;
  double maximum = 1;
};

/// One value of every record of a scan.
struct E57Field {
  enum class Encoding { Float, Integer, Text };

  /// As in "cartesianX" or "nor:normalX"; a field inside a structure is "outer/inner".
  std::string name;
  Encoding encoding = Encoding::Float;
  /// What one value takes in the file. An integer that can have only one value takes none.
  int bits = 0;
  /// An integer's value is (what is stored + `rawMinimum`) * `scale` + `offset`.
  std::int64_t rawMinimum = 0;
  double scale = 1;
  double offset = 0;
  /// The values it can have; 0 to 1 for a float that states none.
  E57Limits range;
};

/// What an E57 file says about one of its scans.
struct E57Scan {
  static constexpr std::array<const char*, 3> kColorFields = {"colorRed", "colorGreen",
                                                              "colorBlue"};
  static constexpr char kIntensityField[] = "intensity";

  /// Null when the records have no such field.
  const E57Field* FindField(std::string_view fieldName) const;

  std::string name;
  /// The pose, from the scanner's frame to the file's. The quaternion is w, x, y and z, as stored.
  Eigen::Vector4d rotation = {1, 0, 0, 0};
  Eigen::Vector3d translation = Eigen::Vector3d::Zero();
  /// The GPS time from which the points' time stamps count.
  double startTime = 0;
  /// As the scan states them, or else the range of the field.
  E57Limits intensityLimits;
  std::array<E57Limits, 3> colorLimits;

  std::vector<E57Field> fields;
  std::uint64_t recordCount = 0;
  /// The physical offset of the section that holds the records.
  std::uint64_t sectionOffset = 0;
};

/// Reads a child of "data3D". Throws when it makes no sense.
E57Scan readE57ScanHeader(const E57Element& element);

}  // namespace quiltmere::core
