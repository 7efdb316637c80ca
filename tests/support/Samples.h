#pragma once

#include <string>
#include <string_view>

#include <boost/filesystem/path.hpp>

namespace quiltmere::test {

/// The folder of real sample files that QUILTMERE_SAMPLES names; empty when it is unset.
boost::filesystem::path samplesFolder();

/// The root of this checkout, for the fixtures and scripts under tests/.
boost::filesystem::path sourceFolder();

/// Why a test on the sample file `relative` (below the samples folder; empty for the folder
/// itself) cannot run: the variable is unset or the file is absent. Empty when it can run.
std::string whySampleIsMissing(const std::string& relative);

/// Tests that read sample files belong to suites whose names begin with this: CTest runs those
/// suites as tests of their own, labelled "samples", and shows them as skipped without the folder.
constexpr std::string_view kSampleSuitePrefix = "Sample";

inline bool isSampleSuite(std::string_view suite) {
  return suite.substr(0, kSampleSuitePrefix.size()) == kSampleSuitePrefix;
}

}  // namespace quiltmere::test

// A folder of other real files may lack any one of ours, so a test that needs one file names it
// and is skipped without it.
#define SKIP_WITHOUT_SAMPLE(relative)                                               \
  ASSERT_TRUE(quiltmere::test::isSampleSuite(                                       \
      ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()))  \
      << "a test on sample files belongs to a suite whose name begins with "        \
      << quiltmere::test::kSampleSuitePrefix;                                       \
  if (const std::string whyMissing = quiltmere::test::whySampleIsMissing(relative); \
      !whyMissing.empty())                                                          \
  GTEST_SKIP() << whyMissing

#define SKIP_WITHOUT_SAMPLES() SKIP_WITHOUT_SAMPLE("")
