#include <gmock/gmock.h>

#include "tests/support/TempFolder.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  // Keeps even the tests without a folder of their own out of the real per-user folder.
  const quiltmere::test::TempFolder userFolder;
  return RUN_ALL_TESTS();
}
