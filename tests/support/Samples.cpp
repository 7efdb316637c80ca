#include "tests/support/Samples.h"

#include <cstdlib>

namespace quiltmere::test {

boost::filesystem::path samplesFolder() {
  const char* folder = std::getenv("QUILTMERE_SAMPLES");
  return folder ? folder : "";
}

boost::filesystem::path sourceFolder() { return QUILTMERE_SOURCE_DIR; }

}  // namespace quiltmere::test
