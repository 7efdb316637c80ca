/*
 * Finds the sample files through the environment and explains why a test on them cannot run,
 * testing the variable before the file.
 */
#include "tests/support/Samples.h"

#include <cstdlib>

#include <boost/filesystem/operations.hpp>

namespace quiltmere::test {

boost::filesystem::path samplesFolder() {
  const char* folder = std::getenv("QUILTMERE_SAMPLES");
  return folder ? folder : "";
}

boost::filesystem::path sourceFolder() { return QUILTMERE_SOURCE_DIR; }

std::string whySampleIsMissing(const std::string& relative) {
  if (samplesFolder().empty()) {
    return "set QUILTMERE_SAMPLES to the folder of sample files to run this test";
  }
  boost::system::error_code error;
  // A lookup that fails sets `error` instead of throwing, and counts as absent.
  if (!relative.empty() && !boost::filesystem::exists(samplesFolder() / relative, error)) {
    return "the samples folder has no " + relative;
  }
  return {};
}

}  // namespace quiltmere::test
