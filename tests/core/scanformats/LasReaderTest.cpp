/*
 * Checks that the LAS reader returns the exact point records of a file, compressed or not. Each
 * fixture exists as a .laz file and as an uncompressed .las twin, whose bytes after the header are
 * the expected result. readRecords joins the reader's batches and turns a failure into nullopt.
 * Further tests cut, overwrite or scramble bytes and look at both the result and the log, while
 * sample files are compared with listed facts.
 */
#include <random>

#include <cryptopp/sha.h>
#include <gmock/gmock.h>

#include "core/scanformats/las/LasReader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SampleFacts.h"
#include "tests/support/ScanFiles.h"

namespace quiltmere::core {
namespace {

using test::numberAt;
using testing::HasSubstr;

constexpr const char* kFixtures[] = {"chunked-v1-format3", "chunked-v2-format1",
                                     "chunked-v2-format3-extra", "chunked-v2-format5",
                                     "pointwise-v1-format3-extra"};
// Byte positions in the LAS header: a 32-bit offset to the points at 96, a one-byte format at 104
// and a 32-bit count at 107.
constexpr std::size_t kPointOffsetField = 96;
constexpr std::size_t kPointCountField = 107;
constexpr std::size_t kPointFormatField = 104;
/// The upper bits of the point format mark a compressed file.
constexpr int kPointFormatBits = 0x3f;

std::string fixture(const std::string& name) {
  return test::readBytes(test::sourceFolder() / "tests/core/scanformats/fixtures" / name);
}

std::size_t pointOffset(const std::string& file) {
  return loadValue<std::uint32_t>(&file[kPointOffsetField]);
}

// The offset is read from the twin itself, since its header need not be as long as that of the
// compressed file. Everything after it counts as records, so a twin must end with its last point.
std::string twinRecords(const std::string& name) {
  const std::string twin = fixture(name + ".las");
  return twin.substr(pointOffset(twin));
}

std::optional<std::string> readRecords(const Path& path,
                                       std::size_t batchBytes = LasReader::kDefaultBatchBytes) {
  const auto reader = LasReader::Open(path, batchBytes);
  std::string all;
  // An empty batch marks the end. A reader that did not open or a read that fails ends the loop
  // instead and gives nullopt.
  for (std::string batch; reader && reader->ReadRecords(batch); all += batch) {
    if (batch.empty()) return all;
    // A batch holds at least one whole record, however small the limit: with a limit of 1, a
    // record of 28 bytes still comes complete.
    EXPECT_LE(batch.size(), std::max(batchBytes, reader->GetHeader().recordLength));
  }
  return std::nullopt;
}

std::string sha256(const std::string& bytes) {
  std::string digest(CryptoPP::SHA256::DIGESTSIZE, '\0');
  CryptoPP::SHA256().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                                     reinterpret_cast<const CryptoPP::byte*>(bytes.data()),
                                     bytes.size());
  return toHex(digest);
}

void expectPoints(const LasReader& reader, const std::string& records, const test::Facts& facts) {
  quiltmereSDK::BoundingBox3D box;
  std::map<std::string, double> sums;
  // Decode gets no length, so the records must be a whole number of recordLength bytes.
  for (std::size_t at = 0; at < records.size(); at += reader.GetHeader().recordLength) {
    const LasPoint point = reader.Decode(&records[at]);
    box.Extend(point.position);
    sums["intensity"] += point.intensity;
    // The braces make a string of one character, so the sums are kept under "R", "G" and "B".
    for (int i = 0; i < 3; ++i) sums[{"RGB"[i]}] += point.color[i];
  }
  for (const auto& [name, sum] : sums) {
    EXPECT_EQ(sum, numberAt(facts, "/points/raw_sums/" + name).value_or(sum)) << name;
  }
  const auto expectAt = [](double value, const test::Facts& facts, const std::string& pointer) {
    EXPECT_DOUBLE_EQ(value, numberAt(facts, pointer).value_or(value)) << pointer;
  };
  for (int axis = 0; axis < 3; ++axis) {
    expectAt(box.min[axis], facts, concat("/points/min/", axis));
    expectAt(box.max[axis], facts, concat("/points/max/", axis));
    expectAt(reader.GetHeader().box.min[axis], facts, concat("/header/header_min/", axis));
    expectAt(reader.GetHeader().box.max[axis], facts, concat("/header/header_max/", axis));
  }
}

class LasReaderTest : public testing::Test {
 protected:
  // The name stays points.laz for uncompressed bytes as well, so the reader has to tell the two
  // apart by content.
  std::optional<std::string> Read(const std::string& bytes,
                                  std::size_t batchBytes = LasReader::kDefaultBatchBytes) {
    test::writeBytes(folder_ / "points.laz", bytes);
    return readRecords(folder_ / "points.laz", batchBytes);
  }

  test::TempFolder folder_;
  test::LogCapture log_;
};

using SampleLasFiles = LasReaderTest;

TEST_F(SampleLasFiles, AgreeWithOtherToolsOrAreRefused) {
  SKIP_WITHOUT_SAMPLES();
  test::forEachSample("las/", [&](const Path& path, const test::Facts& facts) {
    const auto records = readRecords(path);
    // Where the facts do not give the point format, the file does.
    const std::string start = test::readBytes(path).substr(0, kPointFormatField + 1);
    const int formatInFile =
        start.size() > kPointFormatField ? start[kPointFormatField] & kPointFormatBits : 0;
    // Formats above 5 are refused by design, and the log must then say so, whether or not the file
    // is sound.
    const bool later = numberAt(facts, "/header/point_format").value_or(formatInFile) > 5;
    const auto damaged = test::damageOf(facts);
    if (later || damaged == true) {
      EXPECT_FALSE(records);
      const std::string said = log_.Take();
      EXPECT_THAT(said, HasSubstr(path.filename().string()));
      if (later) {
        EXPECT_THAT(said,
                    HasSubstr(concat("doesn't support LAS version 1.3 and 1.4: ", path,
                                     " has point format ",
                                     static_cast<int>(*numberAt(facts, "/header/point_format")))));
      }
      return;
    }
    if (!records && !damaged) {
      // Facts silent on damage still show a sound file where another tool read its points.
      EXPECT_FALSE(test::factAt(facts, "/header/count") || test::factAt(facts, "/points"))
          << "a file that another tool reads is refused: " << log_.Take();
      return;
    }
    ASSERT_TRUE(records) << log_.Take();
    if (numberAt(facts, "/header/count") == 0) {
      EXPECT_EQ(*records, "");
      return;
    }
    // No digest is known for a format that no other decoder reads.
    if (const auto digest = test::textAt(facts, "/points/records_sha256")) {
      EXPECT_EQ(sha256(*records), *digest);
    }
    expectPoints(*LasReader::Open(path), *records, facts);
  });
}

TEST_F(LasReaderTest, DecodesEveryCompressionByteForByteInBatchesOfAnySize) {
  for (const std::string name : kFixtures) {
    // A limit of 1 gives one record per batch, while 1 << 20 allows 1,048,576 bytes at once. The
    // joined result must not depend on where batches end.
    for (const std::size_t batchBytes : {1, 1000, 5000, 1 << 20}) {
      SCOPED_TRACE(concat(name, " in batches of ", batchBytes));
      EXPECT_TRUE(Read(fixture(name + ".laz"), batchBytes) == twinRecords(name));
      EXPECT_TRUE(Read(fixture(name + ".las"), batchBytes) == twinRecords(name));
    }
  }
}

TEST_F(LasReaderTest, FindsChunksWhenTheirTableIsElsewhereOrMissing) {
  const std::string name = "chunked-v2-format3-extra";
  const std::string original = fixture(name + ".laz");
  const std::size_t start = pointOffset(original);

  // The points of a chunked file begin with the 8-byte offset of the chunk table. Here that offset
  // is copied to the end of the file and replaced by -1, which sends the reader there to look for
  // it.
  std::string offsetAtEnd = original + original.substr(start, 8);
  test::overwrite<std::int64_t>(offsetAtEnd, start, -1);
  EXPECT_TRUE(Read(offsetAtEnd) == twinRecords(name));
  // Only a reader that has found the table can know that a chunk ended in the wrong place.
  test::overwrite<std::uint32_t>(offsetAtEnd, kPointCountField, 362);
  EXPECT_FALSE(Read(offsetAtEnd));

  // The file ends where its table began and the offset points at itself, so there is no table and
  // the chunks must be found by decoding.
  std::string unfinished = original.substr(0, loadValue<std::uint64_t>(&original[start]));
  test::overwrite<std::int64_t>(unfinished, start, start);
  EXPECT_TRUE(Read(unfinished) == twinRecords(name));
}

TEST_F(LasReaderTest, RefusesCutFilesAndFalseCounts) {
  for (const std::string name : kFixtures) {
    for (const char* extension : {".las", ".laz"}) {
      SCOPED_TRACE(name + extension);
      std::string file = fixture(name + extension);
      // The first cut leaves an empty file. The subtraction is unsigned, so a fixture must be
      // longer than 50 bytes.
      for (std::size_t size = 0; size < file.size() - 50; size += 211) {
        EXPECT_FALSE(Read(file.substr(0, size))) << size;
        EXPECT_THAT(log_.Take(), HasSubstr("[ERROR]"));
      }
      // All bits set claims 4,294,967,295 points.
      test::overwrite(file, kPointCountField, ~0U);
      EXPECT_FALSE(Read(file));
    }
  }
}

TEST_F(LasReaderTest, NoticesDamageInsideAChunkAndSurvivesAnyOther) {
  std::string damaged = fixture("chunked-v2-format1.laz");
  // 500 bytes past the start of the points is beyond the 8-byte table offset and within compressed
  // data. The replacement has the same length, so nothing else moves.
  damaged.replace(pointOffset(damaged) + 500, 8, "garbage!");
  EXPECT_FALSE(Read(damaged));
  EXPECT_THAT(log_.Take(), HasSubstr("compressed"));

  std::mt19937 random;
  for (const std::string name : kFixtures) {
    const std::string original = fixture(name + ".laz");
    for (int round = 0; round < 200; ++round) {
      std::string file = original;
      // Even rounds stay within the header and the 8 bytes of table offset after it, odd rounds
      // hit any byte. A read may succeed or fail, but it must log something exactly when it fails.
      file[random() % (round % 2 ? file.size() : pointOffset(original) + 8)] = random();
      const bool read = Read(file).has_value();
      EXPECT_EQ(read, log_.Take().empty()) << name << " round " << round;
    }
  }
}

}  // namespace
}  // namespace quiltmere::core
