/*
 * Checks the digests, the identifiers and the lookups of user and folders against fixed values,
 * patterns and the md5sum tool. The host tests set environment variables through scoped objects,
 * so the order of declaration decides which value a call sees.
 */
#include <gmock/gmock.h>

#include "foundation/Digest.h"
#include "foundation/Identity.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace quiltmere {
namespace {

using test::ScopedVariable;
using testing::MatchesRegex;

TEST(Digest, MatchesPublishedVectors) {
  EXPECT_EQ(sha1Hex(L""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  EXPECT_EQ(sha1Hex(L"abc"), "9F04F41A848514162050E3D68C1A7ABB441DC2B5");
  // A wide character outside the basic plane gives the digest of its surrogate pair: the text is
  // hashed as UTF-16, even where wchar_t has 32 bits.
  EXPECT_EQ(sha1Hex(L"\U0001F600"), sha1Hex(std::wstring{0xD83D, 0xDE00}));
  EXPECT_EQ(md5_hex("abc", 3), "900150983cd24fb0d6963f7d28e17f72");
  // Length 0 gives an empty string, not the MD5 of empty input.
  EXPECT_EQ(md5_hex("abc", 0), "");
}

TEST(Uuid, IsRandomAndOfVersionFour) {
  EXPECT_THAT(makeUuid(),
              MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
  EXPECT_NE(makeUuid(), makeUuid());
}

TEST(MachineIdentity, DigestsTheReversedReportWithHighBytesSignExtended) {
  // "Aé" is the bytes 41 C3 A9 in UTF-8, reversed A9 C3 41. Bytes from 80 up print as negative
  // ints, hence ffffffa9 and ffffffc3. md5sum adds a file name, which substr cuts off.
  const std::string expected =
      test::outputOf("printf ffffffa9ffffffc341_quiltmere_machine | md5sum").substr(0, 32);
  EXPECT_EQ(machineIdFromReport("Aé"), expected);
  EXPECT_THAT(getMachineID(), MatchesRegex("[0-9a-f]{32}"));
}

TEST(Host, UserFolderComesFromTheFirstVariableThatIsNotEmpty) {
  const struct {
    // Listed in order of precedence. In the second case the empty LOCALAPPDATA is passed over, and
    // HOMEPATH gives /h with AppData/Local added.
    const char *localAppData, *homePath, *dataHome, *expected;
  } cases[] = {{"/数据", "/h", "/x", "/数据/quiltmere"},
               {"", "/h", "/x", "/h/AppData/Local/quiltmere"},
               {nullptr, "", "/x", "/x/quiltmere"},
               {nullptr, nullptr, nullptr, "/home/u/.local/share/quiltmere"}};
  for (const auto& c : cases) {
    const ScopedVariable variables[] = {{"LOCALAPPDATA", c.localAppData},
                                        {"HOMEPATH", c.homePath},
                                        {"XDG_DATA_HOME", c.dataHome},
                                        {"HOME", "/home/u"}};
    EXPECT_EQ(getUserAppFolder(), c.expected);
  }
}

TEST(Host, FindsTheUserAndTheExecutable) {
  const ScopedVariable user("USER", "张三");
  // USERNAME has to be out of the way first, because it wins over USER, as the second half shows.
  const ScopedVariable noUserName("USERNAME", nullptr);
  EXPECT_EQ(getCurrentUserName(), L"张三");
  const ScopedVariable userName("USERNAME", "li");
  EXPECT_EQ(getCurrentUserName(), L"li");
  EXPECT_TRUE(isFile(getModuleDirectory() / "foundation_test"));
}

}  // namespace
}  // namespace quiltmere
