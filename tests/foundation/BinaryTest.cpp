/*
 * Checks the byte layout of the binary writer, the way the reader fails, and the gzip functions
 * against the gzip command. Values go out through a writer and back through a reader, which must
 * refuse input that is cut or claims too much.
 */
#include <random>
#include <sstream>

#include <gmock/gmock.h>

#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/storage/Gzip.h"
#include "tests/support/ChildProcess.h"

namespace quiltmere {
namespace {

using namespace std::string_literals;

TEST(Binary, WideStringsAreCountedInUtf16Units) {
  BinaryWriter writer;
  writer.WriteWideString(L"A😀");
  writer.PadTo(8, ' ');
  const std::string bytes = writer.TakeBytes();
  // The emoji takes two UTF-16 units, so the count is 3: 8 bytes of count and 6 of text make 14,
  // padded with two spaces to 16.
  EXPECT_EQ(bytes, "\3\0\0\0\0\0\0\0A\0\x3D\xD8\0\xDE  "s);
  EXPECT_EQ(BinaryReader(bytes).ReadWideString(), L"A😀");
}

TEST(Binary, StreamsValuesAcrossBufferEndsAndFailsForGoodWhenCut) {
  constexpr int kRecords = 50'000;
  std::stringstream stream;
  BinaryWriter writer(stream);
  for (int i = 0; i < kRecords; ++i) {
    writer.Write(true);
    writer.Write(i + 0.5);
  }
  ASSERT_TRUE(writer.Flush());

  // The size given is 48 bytes more than was written, so the last read lies within that limit and
  // must notice the end of the stream itself.
  BinaryReader reader(stream, writer.Size() + 48);
  for (int i = 0; i < kRecords; ++i) {
    ASSERT_TRUE(reader.Skip(1));
    ASSERT_EQ(reader.Read<double>(), i + 0.5);
  }
  EXPECT_EQ(reader.Read<int>(), 0);
  EXPECT_FALSE(reader.Ok());
}

TEST(Binary, CountsBeyondTheBytesAllocateNothing) {
  // The second input claims 2 items of 8 bytes, 16 in all, with 15 left after the count.
  for (const std::string& bytes : {std::string(16, '\xFF'), "\2\0\0\0\0\0\0\0only 15 bytes.."s}) {
    BinaryReader reader(bytes);
    EXPECT_EQ(reader.ReadCount(8), 0U);
    EXPECT_FALSE(reader.Ok());
    EXPECT_EQ(reader.Read<char>(), 0);
  }
}

TEST(Gzip, RoundTripsWhateverTheGuessedSize) {
  std::string noise(1'000'000, '\0');
  std::generate(noise.begin(), noise.end(), std::mt19937());
  for (const std::string& bytes : {""s, "x"s, std::string(1'000'000, 'a'), noise}) {
    EXPECT_TRUE(gzipDecompress(gzipCompress(bytes), 3) == bytes);
    EXPECT_TRUE(gzipDecompress(gzipCompress(bytes, Compression::Fast), 0) == bytes);
  }
}

TEST(Gzip, ReadsAnotherToolsStreamAndNothingOfACutOne) {
  const std::string gzip = test::outputOf("printf 'hello hello hello' | gzip");
  EXPECT_EQ(gzipDecompress(gzip, 15), "hello hello hello");
  // Cuts within the 8-byte gzip trailer count too: the compressed text is then complete but cannot
  // be verified, so nothing is returned.
  for (std::size_t length = 0; length < gzip.size(); ++length) {
    EXPECT_EQ(gzipDecompress(gzip.substr(0, length), 15), "") << length;
  }
}

// A gzip file may hold several members one after another; the inflated text is all of them, as
// another tool reads it, and the ceiling counts all of them.
TEST(Gzip, CountsAndReadsEveryMember) {
  const std::string members = test::outputOf("printf 'hello ' | gzip; printf 'world' | gzip");
  const std::string expected =
      test::outputOf("(printf 'hello ' | gzip; printf 'world' | gzip) | gzip -dc");
  ASSERT_EQ(expected, "hello world");
  EXPECT_EQ(gzipDecompress(members, 15), expected);
  EXPECT_EQ(gzipInflateAtMost(members, expected.size()), expected);
  // The members hold 6 and 5 bytes, each under the ceiling of 10, but their sum of 11 is not. This
  // gives nullopt, while damage gives an empty string.
  EXPECT_EQ(gzipInflateAtMost(members, expected.size() - 1), std::nullopt);
  // What follows a member is a member, or the file is damaged.
  EXPECT_EQ(gzipInflateAtMost(members + "junk", 100), "");
  EXPECT_EQ(gzipInflateAtMost(members.substr(0, members.size() - 1), 100), "");
}

}  // namespace
}  // namespace quiltmere
