/*
 * Checks the enciphered container by reading it both with decipher and with the openssl command,
 * so that a mistake shared by the writing and reading code still shows. Further tests damage the
 * header, run out of room while writing, and filter a log that was stored in a container.
 */
#include <sstream>

#include <gmock/gmock.h>

#include "foundation/storage/Container.h"
#include "foundation/storage/JobLog.h"
#include "foundation/text/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere {
namespace {

using namespace std::string_literals;

constexpr std::size_t kHeaderBytes = 48;

std::string masked(std::string bytes, int mask) {
  for (char& byte : bytes) byte = static_cast<char>(byte ^ mask);
  return bytes;
}

std::string decipherWithOpenSsl(const std::string& container, const std::string& passwordHex) {
  const test::TempFolder folder;
  test::writeBytes(folder / "payload", container.substr(kHeaderBytes));
  const std::string key = test::outputOf(
      "openssl kdf -binary -keylen 32 -kdfopt digest:SHA256 -kdfopt salt:quiltmere1 -kdfopt iter:10"
      " -kdfopt id:0 -kdfopt hexpass:" +
      passwordHex + " PKCS12KDF");
  // The last 16 header bytes hold the counter under two masks: 0xC3 ^ 0x5A = 0x99 for the first
  // eight bytes and 0xC3 for the rest.
  const std::string counter =
      masked(container.substr(32, 8), 0xC3 ^ 0x5A) + masked(container.substr(40, 8), 0xC3);
  return test::outputOf(concat("openssl enc -d -aes-256-ctr -K ", toHex(masked(key, 0x5A)), " -iv ",
                               toHex(counter), " -in '", folder / "payload", "'"));
}

TEST(Container, OpenSslReadsItHoweverTheWritesWereCut) {
  const std::pair<const char*, std::string> passwords[] = {
      {"", toHex(toUtf16Bytes(L"quiltmere-container"))}, {"a密", "6100c65b"}};
  for (const auto& [password, passwordHex] : passwords) {
    const test::ScopedVariable setting("QUILTMERE_CONTAINER_PASSWORD", password);
    for (const bool unbuffered : {false, true}) {
      std::string payload;
      std::ostringstream file;
      {
        Filtering_OStream stream(file, unbuffered);
        // The first two pieces fill one 16-byte AES block, 1 + 15, so the second starts in
        // mid-block and the cipher must carry on there. The length 15 also makes the fill byte
        // 0xFF, which must not be taken for the end of the data.
        for (const std::size_t length : {1, 15, 100'000, 7}) {
          const std::string piece(length, static_cast<char>(0xF0 + length));
          stream << std::flush << piece;
          payload += piece;
        }
      }
      EXPECT_TRUE(decipherWithOpenSsl(file.str(), passwordHex) == payload);
      EXPECT_TRUE(decipher(file.str()) == payload);
    }
  }
  EXPECT_EQ(encipher("")->size(), kHeaderBytes);
  EXPECT_NE(encipher("same text")->substr(kHeaderBytes),
            encipher("same text")->substr(kHeaderBytes));
}

TEST(Container, IsReadableWhenWrittenAtMidnight) {
  // 48 hours after the epoch is midnight UTC, and a header with a zero time of day must still be
  // accepted. The temporary buffer is destroyed at the end of the statement, before the file is
  // read.
  std::ostringstream file;
  Filtering_Streambuf(file, false, std::chrono::system_clock::time_point(std::chrono::hours(48)))
      .sputc('x');
  EXPECT_EQ(decipher(file.str()), "x");
}

TEST(Container, RefusesDamagedHeaders) {
  const std::string good = *encipher("text");
  const auto with = [&](std::size_t offset, const std::string& bytes) {
    return std::string(good).replace(offset, bytes.size(), bytes);
  };
  // The size of the counter starts at offset 28, low byte first: 0x0F there makes it 15, one short
  // of 16, and 0x7F or 0xFF at offset 31 makes it huge or, if signed, negative.
  const std::pair<std::string, std::string> cases[] = {
      {good.substr(0, 27), "data format invalid\n"},
      {with(4, std::string(24, '\0')), "data format invalid\n"},
      {with(20, "\1"), "data format invalid\n"},
      {with(28, "\0"s), "iv size error\n"},
      {with(28, "\x0F"), "iv size error\n"},
      {with(31, "\x7F"), "iv size error\n"},
      {with(31, "\xFF"), "iv size error\n"}};
  for (const auto& [container, message] : cases) {
    test::LogCapture log({&std::cerr});
    EXPECT_EQ(decipher(container), std::nullopt);
    EXPECT_EQ(log.Text(), message);
  }
}

TEST(Container, AShortWriteFailsBothStreams) {
  // With no overflow handler the buffer refuses bytes after the first 100. The header and "fits"
  // take 48 + 4 = 52, so 100 more do not fit.
  struct SmallBuffer : std::streambuf {
    SmallBuffer() { setp(bytes, std::end(bytes)); }
    char bytes[100];
  } buffer;
  std::ostream target(&buffer);
  Filtering_OStream stream(target);
  EXPECT_TRUE(stream << "fits" << std::flush);
  EXPECT_FALSE(stream << std::string(100, 'x') << std::flush);
  EXPECT_TRUE(target.fail());
}

TEST(JobLog, KeepsOnlyTheLinesForTheUser) {
  const test::TempFolder folder;
  // The space before one [INFO] and the missing bracket after ERROR are enough to drop those
  // lines, while "Fatal error" is kept without a tag.
  const std::string log =
      "[INFO]开始\r\n2020-Dec-25 debug\n [INFO]x\n[ERROR x\nFatal error: bad "
      "allocation\n[WARNING]end";
  test::writeBytes(folder / "log", *encipher(log));
  test::writeBytes(folder / "plain", log);
  test::writeBytes(folder / "empty", "");
  EXPECT_EQ(parseLogFile(folder / "log"),
            L"[INFO]开始\r\nFatal error: bad allocation\n[WARNING]end");

  test::LogCapture output;
  for (const char* name : {"plain", "empty", "missing"})
    EXPECT_EQ(parseLogFile(folder / name), L"");
  EXPECT_THAT(output.Text(), testing::EndsWith("log file size is zero\nopen log file Failed\n"));
}

}  // namespace
}  // namespace quiltmere
