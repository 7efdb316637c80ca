/*
 * Runs the node writing for three formats and bounds how its time grows with four times the faces
 * and with 16 textures in place of one.
 */
#include "bench/mesh/NodeWriting.h"
#include "bench/support/Targets.h"

namespace quiltmere::mvs {
namespace {

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({200000, 1})->Args({800000, 1})->Args({200000, 16})->Apply(bench::repeat);
}

// `format` has to equal the name given to BENCHMARK_CAPTURE below, since the full names come out
// as writeNode/OSGB/800000/1.
std::vector<bench::Target> targetsOf(const std::string& format) {
  const std::string name = "writeNode/" + format;
  return {{format + ", 4 times the faces", {name + "/800000/1"}, {name + "/200000/1"}, 5},
          {format + ", 16 textures", {name + "/200000/16"}, {name + "/200000/1"}, 1.3}};
}

BENCHMARK_CAPTURE(writeNode, OSGB, LodFormat::OSGB, "EPSG:32632")->Apply(sizes);
BENCHMARK_CAPTURE(writeNode, 3MX, LodFormat::ThreeMX, "EPSG:32632")->Apply(sizes);
BENCHMARK_CAPTURE(writeNode, OBJ, LodFormat::OBJ, "EPSG:32632")->Apply(sizes);

const bench::Targets targets[] = {bench::Targets(targetsOf("OSGB")),
                                  bench::Targets(targetsOf("3MX")),
                                  bench::Targets(targetsOf("OBJ"))};

}  // namespace
}  // namespace quiltmere::mvs
