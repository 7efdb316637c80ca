#pragma once

#include <boost/filesystem/path.hpp>

namespace quiltmere::test {

/// The folder of real sample files that QUILTMERE_SAMPLES names; empty when it is unset.
boost::filesystem::path samplesFolder();

/// The root of this checkout, for the fixtures and scripts under tests/.
boost::filesystem::path sourceFolder();

}  // namespace quiltmere::test

#define SKIP_WITHOUT_SAMPLES()                  \
  if (quiltmere::test::samplesFolder().empty()) \
  GTEST_SKIP() << "set QUILTMERE_SAMPLES to the folder of sample files to run this test"
