#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <Eigen/Core>

// Makes the bytes of laser-scan files, without the code that reads them.

namespace quiltmere::test {

template <class T>
void overwrite(std::string& bytes, std::size_t offset, T value) {
  std::memcpy(&bytes.at(offset + sizeof value - 1) + 1 - sizeof value, &value, sizeof value);
}

struct LasRecord {
  /// Stored in millimetres from the first point.
  Eigen::Vector3d position;
  double time = 0;
  std::uint16_t intensity = 0;
  std::array<std::uint16_t, 3> color = {};
};

enum class GpsTime { OfWeek, Adjusted };

/// A LAS 1.3 file of point format 0 to 5.
std::string makeLas(int format, const std::vector<LasRecord>& records,
                    GpsTime time = GpsTime::OfWeek);

struct E57Column {
  std::string name;
  /// For an integer field, what is stored: the raw value less the minimum.
  std::vector<double> values;
  std::string attributes = "type='Float'";
  /// 0 for doubles.
  int integerBits = 0;
};

struct E57TestScan {
  std::vector<E57Column> columns;
  /// Further children of the scan's element. The prefix "time" is declared.
  std::string xml = {};
};

/// Its packets are tiny, so that they cut through values. `prolog` goes before the root element.
std::string makeE57(const std::vector<E57TestScan>& scans, const std::string& prolog = {});

/// Renews the checksums of an E57 file that has been changed; a page cut short keeps its bytes.
void sealE57(std::string& file);

/// A structure of floats: `e57Structure("translation", {{"x", 1}})`.
std::string e57Structure(const std::string& name,
                         const std::vector<std::pair<std::string, double>>& members);

}  // namespace quiltmere::test
