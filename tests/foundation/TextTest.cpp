/*
 * Checks the text helpers at the edges of their input: bytes that are not valid UTF-8, numbers
 * that do not fit their type, and names that would lead out of a folder. Several tests walk a
 * table of inputs and name the failing one in the message. The log test fixes the time zone before
 * it captures the streams, and each of its checks depends on what the earlier ones took out.
 */
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gmock/gmock.h>
#include <quiltmereSDK/StringConversion.h>

#include "foundation/platform/Path.h"
#include "foundation/text/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere {
namespace {

using namespace std::string_literals;

TEST(Encoding, InternalConversionsDropWhatExportedOnesReplace) {
  const struct {
    std::string bytes;
    // The cut sequence E6 B5 before a y gives "y" when dropped and one U+FFFD and "y" when
    // replaced; the y must survive both. C0 AF forms no character and gives one replacement for
    // each byte.
    std::wstring dropped, replaced;
  } cases[] = {{"é测😀", L"é测😀", L"é测😀"},         {"A\0B"s, L"A\0B"s, L"A\0B"s},
               {"x\xFFy", L"xy", L"x\uFFFDy"},     {"\xE6\xB5y", L"y", L"\uFFFDy"},
               {"\xC0\xAF", L"", L"\uFFFD\uFFFD"}, {"\xED\xA0\x80", L"", L"\uFFFD\uFFFD\uFFFD"},
               {"x\xF0\x9F\x98", L"x", L"x\uFFFD"}};
  for (const auto& c : cases) {
    EXPECT_EQ(utf8ToWide(c.bytes), c.dropped);
    EXPECT_EQ(quiltmereSDK::convertUTF8toUTF16(c.bytes), c.replaced);
  }
  // The surrogates D83D DE00 are joined into one character, while the lone D800 is dropped.
  EXPECT_EQ(toUTF8(std::wstring{0xD83D, 0xDE00, 0xD800, L'é', L'测'}), "😀é测");
  EXPECT_EQ(quiltmereSDK::convertUTF16toUTF8(std::wstring{0xD800}), "\xEF\xBF\xBD");
  EXPECT_EQ(quiltmereSDK::convertStringFromCurrentCodePageToUTF16("A\0B"s), L"A");
  EXPECT_EQ(quiltmereSDK::convertUTF16toCurrentCodePage(nullptr), "");
  EXPECT_EQ(toUtf16(L"测😀"), u"测😀");
  EXPECT_EQ(fromUtf16(u"测😀"), L"测😀");
}

TEST(Numbers, ParseOnlyWholeFiniteDecimals) {
  EXPECT_EQ(parseNumber<int>(" +42\n"), 42);
  EXPECT_EQ(parseNumber<double>("1e-3"), 0.001);
  for (const char* text : {"", "42abc", "4.2", "3000000000", "+-1", "0x10"}) {
    EXPECT_EQ(parseNumber<int>(text), std::nullopt) << text;
  }
  for (const char* text : {"nan", "-inf", "1e999", "1,5", "."}) {
    EXPECT_EQ(parseNumber<double>(text), std::nullopt) << text;
  }
  EXPECT_EQ(parseNumber<std::uint8_t>("256"), std::nullopt);
  EXPECT_EQ(parseNumber<std::uint64_t>("-1"), std::nullopt);
}

TEST(Numbers, TruncateOnlyWhatFits) {
  // Truncation goes toward zero, so -2147483648.9 becomes -2147483648 and still fits, while
  // 2147483648.0 is one more than the largest int.
  EXPECT_EQ(truncateTo<int>(-2147483648.9), std::numeric_limits<int>::min());
  EXPECT_EQ(truncateTo<int>(2147483648.0), std::nullopt);
  EXPECT_EQ(truncateTo<std::int64_t>(0x1p63), std::nullopt);
  EXPECT_EQ(truncateTo<unsigned>(std::nan("")), std::nullopt);
}

TEST(FormatString, IsCompleteAtEveryLength) {
  for (const std::size_t length : {0, 2047, 2048, 5000}) {
    const std::string text(length, 'x');
    EXPECT_EQ(formatString("%s", text.c_str()), text);
  }
}

TEST(Log, PrefixNamesTheLevelAndTheLocalTime) {
  const test::ScopedVariable zone("TZ", "CST-8");
  // The C library picks up the changed TZ here. "CST-8" means eight hours ahead of UTC, so
  // 23:08:09 on 4 January becomes 07:08:09 on the 5th.
  tzset();
  const boost::posix_time::ptime utc({2021, 1, 4}, {23, 8, 9});
  test::LogCapture output({&std::cout});
  test::LogCapture clog({&std::clog});

  writeLogPrefix(LogLevel::Debug, utc) << '|';
  writeLogPrefix(LogLevel::Warning, utc);
  writeClogPrefix(LogLevel::Debug, utc);
  EXPECT_EQ(output.Take(), "2021-Jan-05 07:08:09 |[WARNING]2021-Jan-05 07:08:09 ");
  EXPECT_EQ(clog.Take(), "[DEBUG]2021-Jan-05 07:08:09 ");

  EXPECT_FALSE(fail("no ", L"测 "s, Path("a b"), ' ', 1.5));
  logToClog(LogLevel::Debug, "hidden");
  // The 20 characters are the date and time, as in "2021-Jan-05 07:08:09"; the blank after them
  // ends the prefix.
  EXPECT_THAT(output.Text(), testing::MatchesRegex("\\[ERROR\\].{20} no 测 a b 1.5\n"));
  EXPECT_EQ(clog.Text(), "");
}

TEST(Paths, OutsideNamesCannotLeaveTheirFolder) {
  const struct {
    // In "a\..\..\a" the first ".." returns to the folder and the second leaves it, although the
    // name goes down again afterwards.
    std::string text;
    bool isComponent, staysInside;
  } cases[] = {{"区块 1", true, true},  {"..a", true, true},
               {"", false, true},       {".", false, true},
               {"..", false, false},    {"a\\b", false, true},
               {"a/../b", false, true}, {"a\\..\\..\\a", false, false},
               {"/etc", false, false},  {"C:\\x", false, false},
               {"a\0b"s, false, false}, {std::string(256, 'x'), false, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(isPathComponent(c.text), c.isComponent) << c.text;
    EXPECT_EQ(staysInsideFolder(c.text), c.staysInside) << c.text;
  }
}

TEST(Paths, StoredAndRelativeForms) {
  EXPECT_EQ(resolveStoredPath("/p", "a\\b.jpg"), "/p/a/b.jpg");
  EXPECT_EQ(resolveStoredPath("/p", "D:\\a.jpg"), "D:\\a.jpg");
  EXPECT_EQ(getRelativePath("t/Data/Tile_1/a.3mxb", "t/Data/Tile_2/b.jpg"), "../Tile_2/b.jpg");
  EXPECT_EQ(getRelativePath("t/./a", "t/b"), "b");
  // The ampersand is the escape character here: "&" becomes "&&" and the inner quote becomes "&"
  // and a quote.
  EXPECT_EQ(quotedPath("a&\"b"), "\"a&&&\"b\"");
}

}  // namespace
}  // namespace quiltmere
