/*
 * Holds the settings of a reconstruction with their defaults, and declares how they go to and from
 * a tree. Objects are made by Create or Clone.
 */
#pragma once

#include <cstdint>

#include <boost/optional.hpp>

#include "General/Common/Referenced.h"
#include "foundation/text/TreeValues.h"

namespace quiltmere::master {

enum class GeometryPrecisionMode : std::int32_t { Medium = 0, High = 1, Extra = 2, Ultra = 3 };
enum class HoleFillingMode : std::int32_t { SmallHoles = 0, AllHoles = 1 };

/// How the engines reconstruct each tile.
class ReconstructionOptions : public Referenced {
 public:
  /// Stored for other programs; it has no meaning here.
  enum class MetaDataStyle : std::int32_t {};

  static constexpr int kDefaultMaxTextureSize = 4096;

  static ReconstructionOptions* Create() { return new ReconstructionOptions; }
  // The members are plain values, so later changes to the clone do not reach this object.
  ReconstructionOptions* Clone() const { return new ReconstructionOptions(*this); }

  double resolutionLimit = 0;
  double simplificationTolerance = 2.5;
  bool simplificationToleranceUsePixel = true;
  GeometryPrecisionMode geometryPrecisionMode = GeometryPrecisionMode::Extra;
  HoleFillingMode holeFillingMode = HoleFillingMode::SmallHoles;
  bool compressTempEnable = false;
  // The enum has no enumerators, but its fixed type lets it hold any 32-bit number, so whatever
  // was stored can be kept and written back.
  MetaDataStyle metaDataStyle{};
  // Optional so that readTree can notice a missing key; after a read it has a value.
  boost::optional<int> maxTextureSize = kDefaultMaxTextureSize;
  bool constraintForcePressFlag = false;
  bool visibleTest = false;
};

bool readTree(const Tree& node, ReconstructionOptions& options);
void writeTree(Tree& node, const ReconstructionOptions& options);

}  // namespace quiltmere::master
