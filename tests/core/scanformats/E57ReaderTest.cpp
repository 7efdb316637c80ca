/*
 * Reads E57 files through the reader's public calls and compares the points with known facts, or
 * the refusal with its logged reason. readScans opens a file and has readScan collect each scan; a
 * failure in either turns the whole result into nullopt. The fixture writes bytes built in memory
 * to one temporary file and reads them along the same path. Tests that go through several files
 * take the log after each one, so that a message belongs to the file just read.
 */
#include <numeric>
#include <random>

#include <gmock/gmock.h>

#include "core/scanformats/e57/E57PointReader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SampleFacts.h"
#include "tests/support/ScanFiles.h"

namespace quiltmere::core {
namespace {

using test::numberAt;
using testing::HasSubstr;

struct WholeScan {
  E57Scan header;
  std::map<std::string, std::vector<double>> values;
};

// Select hands out a pointer to a column that each Read fills anew, so the values are appended to
// the scan before the next batch. Fields for which Select gives null, such as strings, are left
// out of the map.
std::optional<WholeScan> readScan(E57File& file, std::size_t index) {
  const auto header = file.ReadScanHeader(index);
  const auto reader = header ? E57PointReader::Open(file, *header) : nullptr;
  if (!reader) return std::nullopt;
  std::map<std::string, const E57PointReader::Column*> columns;
  for (const E57Field& field : header->fields) {
    if (const auto* column = reader->Select(field.name)) columns[field.name] = column;
  }
  WholeScan scan{*header, {}};
  while (const auto count = reader->Read()) {
    // A count of zero is the regular end. A failed Read gives nullopt, which ends the loop and
    // drops the points gathered so far.
    if (*count == 0) return scan;
    for (const auto& [name, column] : columns) {
      scan.values[name].insert(scan.values[name].end(), column->begin(), column->end());
    }
  }
  return std::nullopt;
}

std::optional<std::vector<WholeScan>> readScans(const Path& path) {
  const auto file = E57File::Open(path);
  if (!file) return std::nullopt;
  std::vector<WholeScan> scans;
  while (scans.size() < file->GetScanCount().value_or(0)) {
    const auto scan = readScan(*file, scans.size());
    if (!scan) return std::nullopt;
    scans.push_back(*scan);
  }
  return scans;
}

void expectScan(const WholeScan& scan, const test::Facts& facts) {
  const auto count = numberAt(facts, "/record_count");
  // A missing fact falls back to the value under test, so the comparison then holds trivially. The
  // checks below use the same device.
  EXPECT_EQ(scan.header.recordCount, count.value_or(scan.header.recordCount));
  for (const std::string& name : test::namesAt(facts, "/fields")) {
    // For "time:extra" the part after the colon, "extra", matches too. Without a colon, npos + 1
    // wraps to 0 and the whole name is compared.
    const auto named = [&](const E57Field& field) {
      return field.name == name || field.name.substr(field.name.find(':') + 1) == name;
    };
    EXPECT_TRUE(std::any_of(scan.header.fields.begin(), scan.header.fields.end(), named)) << name;
  }
  EXPECT_EQ(scan.header.rotation, Eigen::Vector4d(1, 0, 0, 0));
  // A scan without a pose has a pose of null.
  const test::Facts* const pose = test::factAt(facts, "/pose");
  const auto z = pose && pose->IsNull() ? 0.0 : numberAt(facts, "/pose/translation/z");
  if (z) {
    EXPECT_EQ(scan.header.translation.z(), *z);
  }
  for (const auto& [name, values] : scan.values) {
    SCOPED_TRACE(name);
    EXPECT_EQ(values.size(), scan.header.recordCount);
    // The init capture copies the name because C++17 lambdas cannot capture a structured binding.
    const auto fact = [&, field = name](const char* key) {
      // Extension fields are listed without their prefix.
      const auto value = numberAt(facts, concat("/fields/", field, '/', key));
      return value
                 ? value
                 : numberAt(facts, concat("/fields/", field.substr(field.find(':') + 1), '/', key));
    };
    // A field of no records has no extremes.
    if (values.empty()) continue;
    const double min = *std::min_element(values.begin(), values.end());
    const double max = *std::max_element(values.begin(), values.end());
    const double sum = std::accumulate(values.begin(), values.end(), 0.0);
    EXPECT_DOUBLE_EQ(min, fact("min").value_or(min));
    EXPECT_DOUBLE_EQ(max, fact("max").value_or(max));
    // The tolerance grows with the sum: for 1e6 it is about 0.001, and for 0 it is still 1e-9.
    EXPECT_NEAR(sum, fact("sum").value_or(sum), 1e-9 * (1 + std::abs(sum)));
  }
}

class E57ReaderTest : public testing::Test {
 protected:
  std::optional<std::vector<WholeScan>> Read(const std::string& bytes) {
    test::writeBytes(folder_ / "scan.e57", bytes);
    return readScans(folder_ / "scan.e57");
  }

  const std::vector<test::E57Column> columns_ = {{"cartesianX", std::vector<double>(200, 1.5)}};
  test::TempFolder folder_;
  test::LogCapture log_;
};

using SampleE57Files = E57ReaderTest;

TEST_F(SampleE57Files, AgreeWithOtherToolsOrAreRefused) {
  SKIP_WITHOUT_SAMPLES();
  test::forEachSample("e57/", [&](const Path& path, const test::Facts& facts) {
    const auto scans = readScans(path);
    const auto damaged = test::damageOf(facts);
    // Where the facts settle whether the file is damaged, the reader has to agree. Where they are
    // silent both outcomes pass, but a refusal must still name the file.
    if (damaged) {
      ASSERT_EQ(!scans, *damaged) << log_.Take();
    }
    if (!scans) {
      EXPECT_THAT(log_.Take(), HasSubstr(path.filename().string()));
      return;
    }
    if (!test::factAt(facts, "/scans")) return;
    const auto expected = test::itemsAt(facts, "/scans");
    ASSERT_EQ(scans->size(), expected.size());
    for (std::size_t i = 0; i < scans->size(); ++i) expectScan((*scans)[i], *expected[i]);
  });
}

// The 3-bit and 63-bit widths make values straddle bytes, and 9000 values of 63 bits take 70,875
// bytes, more than the 64 KiB of one packet. A raw -2 becomes -2 * 0.5 + 10 = 9. The wide values
// are multiples of 2^56, so doubles hold them exactly. "constant" stores no values, as its equal
// limits already say 7.
TEST_F(E57ReaderTest, UnpacksIntegersOfAnyWidthAcrossPacketsAndBatches) {
  std::vector<double> small, wide, scaled, shifted;
  for (int i = 0; i < 9000; ++i) {
    small.push_back(i % 5);
    wide.push_back(std::ldexp(i % 127, 56));
    scaled.push_back((i % 5 - 2) * 0.5 + 10);
    shifted.push_back(wide.back() - 0x1p62);
  }
  const auto scans = Read(test::makeE57(
      {{{{"scaled", small, "type='ScaledInteger' minimum='-2' maximum='2' scale='0.5' offset='10'",
          3},
         {"constant", {}, "type='Integer' minimum='7' maximum='7'"},
         {"wide", wide,
          "type='Integer' minimum='-4611686018427387904' maximum='4611686018427387903'", 63},
         {"label", {}, "type='String'"},
         {"time:extra", small}}}}));
  ASSERT_TRUE(scans) << log_.Take();
  const decltype(WholeScan::values) expected = {{"scaled", scaled},
                                                {"constant", std::vector<double>(9000, 7)},
                                                {"wide", shifted},
                                                {"time:extra", small}};
  EXPECT_TRUE(scans->at(0).values == expected);
}

// Red and green fall back to the limits of their fields, intensity without declared limits to 0
// and 1, and the explicit blue limits win over the field's 0 to 1023.
TEST_F(E57ReaderTest, TakesAbsentLimitsFromTheFields) {
  const auto scans = Read(test::makeE57(
      {{{{"intensity", {0.5}},
         {"colorRed", {1}, "type='Integer' minimum='0' maximum='1023'", 10},
         {"colorGreen", {1}, "type='Float' minimum='-1' maximum='3'"},
         {"colorBlue", {1}, "type='Integer' minimum='0' maximum='1023'", 10}},
        test::e57Structure("colorLimits", {{"colorBlueMinimum", 5}, {"colorBlueMaximum", 9}})}}));
  const E57Scan& header = scans.value().at(0).header;
  const auto pair = [](const E57Limits& limits) {
    return concat(limits.minimum, ' ', limits.maximum);
  };
  EXPECT_EQ(pair(header.intensityLimits), "0 1");
  EXPECT_EQ(pair(header.colorLimits[0]), "0 1023");
  EXPECT_EQ(pair(header.colorLimits[1]), "-1 3");
  EXPECT_EQ(pair(header.colorLimits[2]), "5 9");
}

TEST_F(E57ReaderTest, RefusesDamageWithItsReason) {
  const std::string sound = test::makeE57({{columns_}});
  // Sealing again after the edit lets the file pass the checksum test and reach the later check
  // that the case is about. The replacements below have the length of the text they replace, so no
  // offset moves.
  const auto edited = [&](const std::string& from, const std::string& to) {
    std::string file = std::string(sound).replace(sound.find(from), from.size(), to);
    test::sealE57(file);
    return file;
  };
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep.insert(0, "<a>").append("</a>");
  // Byte 1500 lies in page 1, counting 1024-byte pages from 0. Cutting 1024 bytes removes one
  // whole page, which leaves the checksums of the others valid.
  const std::pair<std::string, const char*> cases[] = {
      {std::string(sound).replace(1500, 1, "?"), "page 1 has a bad checksum"},
      {sound.substr(0, sound.size() - 1024), "bytes, not"},
      {edited("recordCount='200'", "recordCount='201'"), "fewer points than it claims"},
      {edited("recordCount='200'", "recordCount='999'"), "too short for its 999 points"},
      {edited("</e57Root>", "</e57Boot>"), "the XML section is damaged"},
      {test::makeE57({{columns_, deep}}), "nested too deeply"}};
  for (const auto& [file, reason] : cases) {
    EXPECT_FALSE(Read(file)) << reason;
    EXPECT_THAT(log_.Take(), HasSubstr(reason));
  }

  std::mt19937 random;
  for (int round = 0; round < 1000; ++round) {
    std::string file = sound;
    // Odd rounds hit any byte, even rounds the first 120, where the file header lies. The
    // generator has its default seed, so a failing round can be repeated.
    file[random() % (round % 2 ? file.size() : 120)] = random();
    test::sealE57(file);
    const bool read = Read(file).has_value();
    EXPECT_EQ(read, log_.Take().empty()) << "round " << round;
  }
}

TEST_F(E57ReaderTest, ReadsNoOtherFileAndExpandsEntitiesOnlySoFar) {
  const auto nameWith = [&](const std::string& declarations) {
    const auto scans = Read(test::makeE57({{columns_, "<name>&e9;</name>"}},
                                          "<!DOCTYPE e57Root " + declarations + ">"));
    return scans ? scans->at(0).header.name : "";
  };
  const std::string text = (folder_.Path().parent_path() / "text").string();
  test::writeBytes(text, "secret");
  test::writeBytes(text + ".dtd", "<!ENTITY e9 'secret'>");
  std::string bomb = "<!ENTITY e0 'ha'>";
  // Each level triples the one before, so e9 would expand to 3^9 = 19,683 copies of "ha", or
  // 39,366 bytes.
  for (int i = 1; i <= 9; ++i)
    bomb += formatString("<!ENTITY e%d '&e%d;&e%d;&e%d;'>", i, i - 1, i - 1, i - 1);

  // This harmless entity does expand, which shows that the empty names below come from a refusal
  // to expand and not from entities being ignored.
  EXPECT_EQ(nameWith("[<!ENTITY e9 '站 1'>]"), "站 1");
  EXPECT_EQ(nameWith("[<!ENTITY e9 SYSTEM '" + text + "'>]"), "");
  EXPECT_EQ(nameWith("SYSTEM '" + text + ".dtd'"), "");
  EXPECT_EQ(nameWith("[" + bomb + "]"), "");
}

}  // namespace
}  // namespace quiltmere::core
