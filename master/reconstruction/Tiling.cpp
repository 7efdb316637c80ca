#include "master/reconstruction/Tiling.h"

#include "foundation/text/TreeFields.h"
#include "foundation/text/TreeVectors.h"
#include "master/reconstruction/NamedEnum.h"

namespace quiltmere::master {
namespace {

constexpr NamedEnum<3> kMode = {"Mode", {"NoTiling", "PlanarGrid", "CubicGrid"}, ""};
constexpr NamedEnum<2> kOriginMode = {"OriMode", {"Automatic", "Custom"}, "Automatic"};

template <class Fields, class Self>
void listFields(Fields fields, Self& tiling) {
  fields("TileSize", tiling.tileSize);
  fields("Origin", tiling.origin);
  fields("OverlapRatio", tiling.overlapRatio);
  fields("EstimateMaximumMemoryUsage", tiling.estimateMaximumMemoryUsage);
  fields.Spread(kMode, tiling.mode);
  fields.Spread(kOriginMode, tiling.oriMode);
}

}  // namespace

bool dividesAlike(const Tiling& a, const Tiling& b) {
  return a.mode == b.mode && a.tileSize == b.tileSize && a.origin == b.origin &&
         a.overlapRatio == b.overlapRatio && a.oriMode == b.oriMode;
}

bool readTree(const Tree& node, Tiling& tiling) {
  tiling.mode = TilingMode::NoTiling;
  tiling.oriMode = OriginMode::Automatic;
  listFields(FieldReader(node), tiling);
  return true;
}

void writeTree(Tree& node, const Tiling& tiling) { listFields(FieldWriter(node), tiling); }

}  // namespace quiltmere::master
