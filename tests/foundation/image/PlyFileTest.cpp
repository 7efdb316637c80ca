/*
 * Checks the reading and writing of PLY files by PlyFile, mainly on streams held in memory. The
 * writer is compared with exact bytes, while the header parser, the lists and the number
 * conversions get small hand-made inputs. The larger tests read one binary file by three routes:
 * value by value, in blocks of items, and item by item through a callback. The helpers for these
 * routes all return ValueBits, so their results can be compared directly, for whole files and for
 * files cut short. The value-by-value route is the reference for the other two.
 */
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include <gmock/gmock.h>

#include "foundation/platform/FileSystem.h"
#include "foundation/ply/PlyFile.h"
#include "foundation/text/Text.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Samples.h"
#include "tests/support/TempFolder.h"

namespace quiltmere {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;

// The count takes one byte, so a list written with this property can have at most 255 entries. The
// entries are unsigned 16-bit numbers.
const PlyProperty kIndices = PlyProperty::List("indices", PlyType::UInt8, PlyType::UInt16);

// Writes a header and one vertex and returns what the stream then holds. Between them the values
// cover a plain float, a float stored as an integer, a list with a negative entry, and a property
// whose type name is not known.
std::string writeOneItem(PlyFormat format) {
  const PlyProperty x = PlyProperty::Scalar("x", PlyType::Float32);
  // The value is handed over as a float but stored as int32, so 1.5 is cut to 1 in the output.
  const PlyProperty whole{"whole", PlyType::Int32, PlyType::Float32};
  const PlyProperty unknown = PlyProperty::Scalar("h", plyTypeFromName("half"));
  std::ostringstream out;
  PlyFile ply;
  ply.OpenForWriting(&out, {"vertex", "face"}, format);
  // Only the vertex is described and counted. The face element still appears in the header, with a
  // count of 0 and no properties.
  ply.DescribeProperties("vertex", {x, whole, kIndices});
  ply.ElementCount("vertex", 1);
  ply.WriteHeader();
  // The values come out in the order of these calls, so the calls must follow the order in which
  // the properties were described.
  ply.PutPropertyFloat(x, 0.1234567F);
  ply.PutPropertyFloat(whole, 1.5F);
  ply.PutPropertyIntList(kIndices, {2, -1});
  // This property is not among those described. In the text format the call adds only an empty
  // line, and in the binary formats it adds no byte at all.
  ply.PutPropertyInt(unknown, 5);
  return out.str();
}

TEST(PlyFile, WritesEachFormatByteForByte) {
  const std::string header =
      " 1.0\nelement vertex 1\nproperty float32 x\nproperty int32 whole\n"
      "property list uint8 uint16 indices\nelement face 0\nend_header\n";
  // The float is written with six significant digits, so 0.1234567 becomes 0.123457. The list
  // begins with its count, 2, and its entry -1 wraps to 65535.
  EXPECT_EQ(writeOneItem(PlyFormat::Ascii),
            "ply\nformat ascii" + header + "0.123457 \n1 \n2 2 65535 \n\n");
  // The body takes 13 bytes: 4 for the float, 4 for the integer, 1 for the count and 2 for each
  // entry. The s suffix is needed because the body has zero bytes, at which a plain literal would
  // end.
  EXPECT_EQ(
      writeOneItem(PlyFormat::BinaryLittleEndian),
      "ply\nformat binary_little_endian" + header + "\xDE\xD6\xFC\x3D\1\0\0\0\2\2\0\xFF\xFF"s);
  EXPECT_EQ(writeOneItem(PlyFormat::BinaryBigEndian),
            "ply\nformat binary_big_endian" + header + "\x3D\xFC\xD6\xDE\0\0\0\1\2\0\2\xFF\xFF"s);
}

// A one-byte count can say 255, but 256 would wrap to 0 and no longer match the entries that
// follow. The refusal shows in the state of the output stream.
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
  // A header that stops before end_header is accepted, and so is an empty stream. An empty message
  // means that nothing is logged, even for a refusal. The last count is 2^32 + 1, which would pass
  // as 1 if it were cut to 32 bits.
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
    // A new capture for each case keeps the message of one header out of the comparison for the
    // next.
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
  // One space after the keyword is taken as the separator and the second belongs to the comment.
  // The carriage return at the end of the line is dropped.
  EXPECT_THAT(ply.GetHeader().comments, ElementsAre(" two words"));
  int count = 0;
  // Index 1 lies past the only element, so the result is null instead of a name.
  EXPECT_EQ(ply.SetupElementRead(1, &count), nullptr);
  EXPECT_STREQ(ply.SetupElementRead(0, &count), "vertex");

  // Asking for Int16 cuts -2.75 towards zero. The result is still handed over as a double, now -2.
  ply.SetupProperty(PlyProperty::Scalar("x", PlyType::Int16));
  std::vector<double> values;
  ASSERT_TRUE(ply.ReadProperty(ply.FindElement("vertex")->properties[0], values));
  EXPECT_THAT(values, ElementsAre(-2));
}

TEST(PlyFile, RefusesAListThatTheDataCannotFill) {
  // The counts are 2147483647, then -1 as a signed int, each with two bytes of data behind it. The
  // third body breaks off after two of the four bytes of the count.
  for (const std::string& body : {"\xFF\xFF\xFF\x7Fxy"s, "\xFF\xFF\xFF\xFFxy"s, "\1\0"s}) {
    std::istringstream in(
        "ply\nformat binary_little_endian 1.0\nelement face 1\nproperty list int uchar i\n"
        "end_header\n" +
        body);
    PlyFile ply;
    ASSERT_TRUE(ply.OpenForReading(&in));
    std::vector<double> values;
    EXPECT_FALSE(ply.ReadProperty(ply.FindElement("face")->properties[0], values));
    // A small capacity shows that no room was set aside for the claimed count before the data was
    // found to be missing.
    EXPECT_LT(values.capacity(), 10U);
  }
}

TEST(PlyFile, ConvertsItemsWithoutOverflow) {
  // 258.9 is cut to 258 and then wraps modulo 256 to 2, and -1 wraps to 255. C++ leaves a direct
  // cast of 1e300 or NaN to an integer undefined, so the conversion must handle them itself, and
  // it gives 0.
  const std::pair<double, std::uint8_t> cases[] = {{258.9, 2}, {-1, 255}, {1e300, 0}, {NAN, 0}};
  for (const auto& [source, expected] : cases) {
    // 9 is none of the expected results, so a call that stores nothing would be noticed.
    std::uint8_t stored = 9;
    PlyFile::StoreItem(&stored, PlyType::UInt8, &source, PlyType::Float64);
    EXPECT_EQ(stored, expected) << source;
  }
}

/// The bits of the values of every whole item that could be read, and whether all could.
struct ValueBits {
  // Bit patterns are kept instead of doubles because random bytes can form NaN, which does not
  // compare equal to itself.
  std::vector<std::uint64_t> bits;
  bool whole = true;
};

void appendBits(const std::vector<double>& values, std::vector<std::uint64_t>& bits) {
  for (const double value : values) {
    std::uint64_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    bits.push_back(word);
  }
}

/// The header's elements with the internal types that a caller asks for.
using InternalTypes = PlyType (*)(PlyType externalType);

/// Each value of a binary file taken with a read of the stream of its own and converted by hand.
ValueBits readValueByValue(const std::string& file, InternalTypes internalTypes) {
  std::istringstream in(file);
  PlyFile ply;
  if (!ply.OpenForReading(&in)) return {{}, false};
  // loadPlyValue is not told the format of the file, so ReadBinaryItem must already have put the
  // bytes into the machine's order. The first call relies on OpenForReading having left the stream
  // just behind the header.
  const auto take = [&](PlyType type) -> std::optional<double> {
    char bytes[sizeof(double)];
    if (!ply.ReadBinaryItem(in, type, bytes)) return std::nullopt;
    return loadPlyValue(bytes, type);
  };
  ValueBits result;
  for (const PlyElement& element : ply.GetHeader().elements) {
    // An element without properties takes up no bytes, so its count is not looped over, however
    // large it is.
    for (std::int32_t item = 0; item < element.count && !element.properties.empty(); ++item) {
      // These values reach the result only after the whole item has been read, so an item that
      // breaks off leaves nothing behind.
      std::vector<double> values;
      for (const PlyProperty& property : element.properties) {
        // A scalar is handled as a list of one entry that has no count in the file. A list's count
        // is used as it was read, without a conversion to another type.
        std::optional<double> count = 1;
        if (property.kind != PlyPropertyKind::Scalar) count = take(property.countExternalType);
        // A count that could not be read skips the loop and is dealt with after it. A count of
        // zero or less gives no values.
        for (double i = 0; count && i < *count; ++i) {
          const auto value = take(property.externalType);
          if (!value) return result.whole = false, result;
          values.push_back(convertPlyValue(*value, internalTypes(property.externalType)));
        }
        if (!count) return result.whole = false, result;
      }
      appendBits(values, result.bits);
    }
  }
  return result;
}

/// The same through the reader: by blocks for elements of scalars, value by value for the others.
ValueBits readByBlocks(const std::string& file, InternalTypes internalTypes) {
  std::istringstream in(file);
  PlyFile ply;
  if (!ply.OpenForReading(&in)) return {{}, false};
  ValueBits result;
  // The element is copied so that its internal types can be changed without touching the header
  // that the reader keeps.
  for (PlyElement element : ply.GetHeader().elements) {
    bool scalarsOnly = true;
    for (PlyProperty& property : element.properties) {
      property.internalType = internalTypes(property.externalType);
      scalarsOnly = scalarsOnly && property.kind == PlyPropertyKind::Scalar;
    }
    std::vector<double> values;
    if (scalarsOnly) {
      result.whole = ply.ReadItems(element, element.count, values);
      // This comes before the check because a failed read still leaves the whole items it got in
      // values, and the reference keeps those too.
      appendBits(values, result.bits);
      if (!result.whole) return result;
      continue;
    }
    for (std::int32_t item = 0; item < element.count; ++item) {
      // An item's values are gathered here first, so that a list which breaks off takes the
      // earlier properties of its item with it.
      std::vector<double> itemValues;
      for (const PlyProperty& property : element.properties) {
        if (!ply.ReadProperty(property, values)) return result.whole = false, result;
        itemValues.insert(itemValues.end(), values.begin(), values.end());
      }
      appendBits(itemValues, result.bits);
    }
  }
  return result;
}

/// The same through the reader, an item at a time, with the lists' counts taken out.
ValueBits readByItems(const std::string& file, InternalTypes internalTypes) {
  std::istringstream in(file);
  PlyFile ply;
  if (!ply.OpenForReading(&in)) return {{}, false};
  ValueBits result;
  for (PlyElement element : ply.GetHeader().elements) {
    for (PlyProperty& property : element.properties) {
      property.internalType = internalTypes(property.externalType);
    }
    // An item arrives as one flat row in which a list has its count before its entries: the list
    // 1, 2 arrives as 2, 1, 2. The count is used to step over the entries and is left out of the
    // result, as in the other two routes.
    const auto take = [&](const std::vector<double>& values) {
      std::vector<double> itemValues;
      auto next = values.begin();
      for (const PlyProperty& property : element.properties) {
        const auto size = property.kind == PlyPropertyKind::Scalar
                              ? std::ptrdiff_t{1}
                              : static_cast<std::ptrdiff_t>(*next++);
        itemValues.insert(itemValues.end(), next, next + size);
        next += size;
      }
      appendBits(itemValues, result.bits);
      // True only when the properties account for exactly the values that were handed over.
      return next == values.end();
    };
    result.whole = ply.ReadEachItem(element, element.count, take);
    if (!result.whole) return result;
  }
  return result;
}

PlyType asInFile(PlyType externalType) { return externalType; }
PlyType asDouble(PlyType) { return PlyType::Float64; }
/// Each type read as another, so that values are cut, wrapped and rounded.
PlyType asAnother(PlyType externalType) {
  // The types are numbered 1 to 8. Each one becomes the next and 8 wraps round to 1, so 0 is not
  // produced.
  return static_cast<PlyType>(static_cast<int>(externalType) % 8 + 1);
}

/// Random bytes under a header with a property of each type, followed by a list element.
std::string randomPly(PlyFormat format, std::int32_t vertices) {
  std::vector<PlyProperty> properties;
  for (int type = 1; type <= 8; ++type) {
    const auto plyType = static_cast<PlyType>(type);
    properties.push_back(PlyProperty::Scalar(concat("p", type), plyType));
  }
  PlyHeader header;
  header.format = format;
  header.elements.push_back({"vertex", vertices, properties, {}});
  header.elements.push_back({"face", 3, {kIndices}, {}});
  std::ostringstream out;
  writePlyHeader(out, header);
  // The seed is the vertex count, so equal arguments give the same bytes on each call.
  std::mt19937 random(vertices);
  // One vertex takes 26 bytes: two types of 1 byte, two of 2, three of 4 and one of 8.
  std::string body(static_cast<std::size_t>(vertices) * 26, '\0');
  for (char& byte : body) byte = static_cast<char>(random());
  // Three lists with 2, 1 and 2 entries, 13 bytes in all. Their counts are single bytes, so the
  // same bytes can be read in either byte order.
  return out.str() + body + "\2\0\1\0\2\1\0\0\2\3\0\4\0"s;
}

TEST(PlyFile, ReadsByBlocksTheValuesOfReadingValueByValue) {
  // Far more than one block of items, so that items straddle the blocks' ends.
  constexpr std::int32_t kVertices = 20'000;
  for (const PlyFormat format : {PlyFormat::BinaryLittleEndian, PlyFormat::BinaryBigEndian}) {
    for (const InternalTypes internalTypes : {asInFile, asDouble, asAnother}) {
      const std::string file = randomPly(format, kVertices);
      const ValueBits expected = readValueByValue(file, internalTypes);
      ASSERT_TRUE(expected.whole);
      // Each vertex gives 8 values and the three lists give 5. The counts of the lists are not
      // among them.
      ASSERT_EQ(expected.bits.size(), kVertices * 8U + 5U);
      EXPECT_TRUE(readByBlocks(file, internalTypes).bits == expected.bits);
      EXPECT_TRUE(readByItems(file, internalTypes).bits == expected.bits);

      // Cut inside the vertices, then inside the faces.
      for (const std::size_t cut : {file.size() / 2, file.size() - 4}) {
        // Without its last 4 bytes the file keeps 9 of the 13 list bytes: two whole lists, and the
        // count of the third without its entries. So 3 list values remain.
        const ValueBits cutExpected = readValueByValue(file.substr(0, cut), internalTypes);
        const ValueBits cutRead = readByBlocks(file.substr(0, cut), internalTypes);
        EXPECT_FALSE(cutRead.whole);
        EXPECT_TRUE(cutRead.bits == cutExpected.bits) << cut;
        EXPECT_LT(cutRead.bits.size(), expected.bits.size());
        const ValueBits cutByItems = readByItems(file.substr(0, cut), internalTypes);
        EXPECT_FALSE(cutByItems.whole);
        EXPECT_TRUE(cutByItems.bits == cutExpected.bits) << cut;
      }
    }
  }
}

TEST(PlyFile, ACutTextFileGivesItsWholeItemsOnly) {
  const std::string header =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
      "property float z\nend_header\n";
  // The values count up from 1, so the last one read equals the number of values read. In the
  // second case 7 and 8 are dropped, because their vertex has no third value.
  const std::pair<const char*, std::size_t> cases[] = {
      {"1 2 3\n4 5 6\n7 8 9\n", 9}, {"1 2 3\n4 5 6\n7 8", 6}, {"1 2 3\n4", 3}, {"", 0}};
  for (const auto& [body, values] : cases) {
    std::istringstream in(header + body);
    PlyFile ply;
    ASSERT_TRUE(ply.OpenForReading(&in));
    const PlyElement& vertices = ply.GetHeader().elements.front();
    std::vector<double> read;
    EXPECT_EQ(ply.ReadItems(vertices, vertices.count, read), values == 9) << body;
    EXPECT_EQ(read.size(), values) << body;
    if (!read.empty()) {
      EXPECT_EQ(read.back(), static_cast<double>(values)) << body;
    }
  }
}

TEST(PlyFile, ReservesForADamagedCountOnlyWhatTheDataCanHold) {
  // A count of two billion before the bytes of five items: a float, a byte and an empty list
  // take 6.
  constexpr std::int32_t kClaimed = 2'000'000'000;
  const std::vector<PlyProperty> scalars = {PlyProperty::Scalar("x", PlyType::Float32),
                                            PlyProperty::Scalar("i", PlyType::UInt8)};
  // 35 bytes hold five items of 6 bytes, with 5 left over, and 5 bytes hold five empty lists. The
  // text has 21 characters; a value needs at least a digit and a separator, so an item needs 4,
  // which again leaves room for five.
  const struct {
    PlyFormat format;
    std::vector<PlyProperty> properties;
    std::string body;
    std::size_t items;
  } cases[] = {
      {PlyFormat::BinaryLittleEndian, {scalars[0], scalars[1], kIndices}, std::string(35, '\0'), 5},
      {PlyFormat::BinaryBigEndian, {kIndices}, std::string(5, '\0'), 5},
      {PlyFormat::Ascii, scalars, "1 2\n3 4\n5 6\n7 8\n9 10\n", 5},
  };
  for (const auto& c : cases) {
    PlyHeader header;
    header.format = c.format;
    header.elements.push_back({"vertex", kClaimed, c.properties, {}});
    std::ostringstream out;
    writePlyHeader(out, header);
    std::istringstream in(out.str() + c.body);
    PlyFile ply;
    ASSERT_TRUE(ply.OpenForReading(&in));
    EXPECT_EQ(ply.ItemsWithin(ply.GetHeader().elements.front(), kClaimed), c.items) << c.body;
    // Where the data has room for more, the number asked for is the limit.
    EXPECT_EQ(ply.ItemsWithin(ply.GetHeader().elements.front(), 2), 2U) << c.body;
  }
}

TEST(SamplePlyFiles, ReadByBlocksAsValueByValue) {
  SKIP_WITHOUT_SAMPLES();
  int binaryFiles = 0;
  for (const Path& file : listFolder(test::samplesFolder() / "ply").value_or(std::vector<Path>())) {
    const std::string bytes = test::readBytes(file);
    std::istringstream in(bytes);
    PlyFile ply;
    // Text files and files whose header is refused are passed over. A binary file that ends early
    // stays in, since the routes must also agree on where it stops.
    if (!ply.OpenForReading(&in) || ply.GetHeader().format == PlyFormat::Ascii) continue;
    ++binaryFiles;
    for (const InternalTypes internalTypes : {asInFile, asDouble}) {
      const ValueBits expected = readValueByValue(bytes, internalTypes);
      const ValueBits read = readByBlocks(bytes, internalTypes);
      EXPECT_EQ(read.whole, expected.whole) << file;
      EXPECT_TRUE(read.bits == expected.bits) << file;
      EXPECT_TRUE(readByItems(bytes, internalTypes).bits == expected.bits) << file;
    }
  }
  // Without this, a folder with no binary file would count as a pass although nothing was
  // compared.
  if (binaryFiles == 0) GTEST_SKIP() << "the samples hold no binary PLY file";
}

}  // namespace
}  // namespace quiltmere
