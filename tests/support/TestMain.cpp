#include <gmock/gmock.h>

#include "tests/support/TempFolder.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  int result = 0;
  {
    // Keeps even the tests without a folder of their own out of the real per-user folder.
    const quiltmere::test::TempFolder userFolder;
    result = RUN_ALL_TESTS();
  }
  // CTest shows a program whose every case skipped as skipped, not as passed.
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (result == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0) {
    return QUILTMERE_TESTS_SKIPPED;
  }
  return result;
}
