#include <cmath>
#include <sstream>

#include <gmock/gmock.h>

#include "foundation/ply/PlyFile.h"
#include "tests/support/LogCapture.h"

namespace quiltmere {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;

const PlyProperty kIndices = PlyProperty::List("indices", PlyType::UInt8, PlyType::UInt16);

std::string writeOneItem(PlyFormat format) {
  const PlyProperty x = PlyProperty::Scalar("x", PlyType::Float32);
  const PlyProperty whole{"whole", PlyType::Int32, PlyType::Float32};
  const PlyProperty unknown = PlyProperty::Scalar("h", plyTypeFromName("half"));
  std::ostringstream out;
  PlyFile ply;
  ply.OpenForWriting(&out, {"vertex", "face"}, format);
  ply.DescribeProperties("vertex", {x, whole, kIndices});
  ply.ElementCount("vertex", 1);
  ply.WriteHeader();
  ply.PutPropertyFloat(x, 0.1234567F);
  ply.PutPropertyFloat(whole, 1.5F);
  ply.PutPropertyIntList(kIndices, {2, -1});
  ply.PutPropertyInt(unknown, 5);
  return out.str();
}

TEST(PlyFile, WritesEachFormatByteForByte) {
  const std::string header =
      " 1.0\nelement vertex 1\nproperty float32 x\nproperty int32 whole\n"
      "property list uint8 uint16 indices\nelement face 0\nend_header\n";
  EXPECT_EQ(writeOneItem(PlyFormat::Ascii),
            "ply\nformat ascii" + header + "0.123457 \n1 \n2 2 65535 \n\n");
  EXPECT_EQ(
      writeOneItem(PlyFormat::BinaryLittleEndian),
      "ply\nformat binary_little_endian" + header + "\xDE\xD6\xFC\x3D\1\0\0\0\2\2\0\xFF\xFF"s);
  EXPECT_EQ(writeOneItem(PlyFormat::BinaryBigEndian),
            "ply\nformat binary_big_endian" + header + "\x3D\xFC\xD6\xDE\0\0\0\1\2\0\2\xFF\xFF"s);
}

TEST(PlyFile, AListTooLongForItsCountFailsTheStream) {
  std::ostringstream out;
  PlyFile ply;
  ply.OpenForWriting(&out, {"face"}, PlyFormat::BinaryLittleEndian);
  ply.PutPropertyIntList(kIndices, std::vector<std::int32_t>(255));
  EXPECT_TRUE(out);
  ply.PutPropertyIntList(kIndices, std::vector<std::int32_t>(256));
  EXPECT_FALSE(out);
}

TEST(PlyFile, JudgesHeaders) {
  const struct {
    const char* text;
    bool accepted;
    const char* message;
  } cases[] = {
      {"", true, ""},
      {"ply\nelement vertex 3", true, ""},
      {"ply more\nend_header\n", true, "skipping something in header\n"},
      {"obj\n", false, "invalid in header,get:obj\n"},
      {"ply\ncomment\nfoo\n", false, " unknown token \"foo\" on line 3\n"},
      {"ply\n\nend_header\n", false, ""},
      {"ply\nformat ascii 1.0 more\n", false, ""},
      {"ply\nformat binary 1.0\n", false, ""},
      {"ply\nproperty float x\n", false, ""},
      {"ply\nelement face 1\nproperty list uchar int\n", false, ""},
      {"ply\nelement vertex -1\n", false, ""},
      {"ply\nelement vertex 4294967297\n", false, ""},
  };
  for (const auto& c : cases) {
    const test::LogCapture log;
    std::istringstream in(c.text);
    EXPECT_EQ(PlyFile().OpenForReading(&in), c.accepted) << c.text;
    EXPECT_EQ(log.Text(), c.message);
  }
}

TEST(PlyFile, DeliversAValueAsTheTypeAskedFor) {
  std::istringstream in(
      "ply\r\nformat ascii 1.0\r\ncomment  two words\r\nelement vertex 1\r\nproperty float x\r\n"
      "end_header\r\n-2.75\r\n");
  PlyFile ply;
  ASSERT_TRUE(ply.OpenForReading(&in));
  EXPECT_THAT(ply.GetHeader().comments, ElementsAre(" two words"));
  int count = 0;
  EXPECT_EQ(ply.SetupElementRead(1, &count), nullptr);
  EXPECT_STREQ(ply.SetupElementRead(0, &count), "vertex");

  ply.SetupProperty(PlyProperty::Scalar("x", PlyType::Int16));
  std::vector<double> values;
  ASSERT_TRUE(ply.ReadProperty(ply.FindElement("vertex")->properties[0], values));
  EXPECT_THAT(values, ElementsAre(-2));
}

TEST(PlyFile, RefusesAListThatTheDataCannotFill) {
  for (const std::string& body : {"\xFF\xFF\xFF\x7Fxy"s, "\xFF\xFF\xFF\xFFxy"s, "\1\0"s}) {
    std::istringstream in(
        "ply\nformat binary_little_endian 1.0\nelement face 1\nproperty list int uchar i\n"
        "end_header\n" +
        body);
    PlyFile ply;
    ASSERT_TRUE(ply.OpenForReading(&in));
    std::vector<double> values;
    EXPECT_FALSE(ply.ReadProperty(ply.FindElement("face")->properties[0], values));
    EXPECT_LT(values.capacity(), 10U);
  }
}

TEST(PlyFile, ConvertsItemsWithoutOverflow) {
  const std::pair<double, std::uint8_t> cases[] = {{258.9, 2}, {-1, 255}, {1e300, 0}, {NAN, 0}};
  for (const auto& [source, expected] : cases) {
    std::uint8_t stored = 9;
    PlyFile::StoreItem(&stored, PlyType::UInt8, &source, PlyType::Float64);
    EXPECT_EQ(stored, expected) << source;
  }
}

}  // namespace
}  // namespace quiltmere
