#include "tests/sdk/ClientFixture.h"

namespace quiltmere::test {
namespace {

TEST(Transformations, ConvertBothWaysWithLongitudeFirst) {
  EXPECT_EQ(SpatialReference::Create(""), nullptr);
  const auto wgs84 = hold(SpatialReference::Create("EPSG:4326"));
  const auto ecef = hold(hold(SpatialReference::Create("EPSG:4978"))->Clone());
  EXPECT_TRUE(wgs84->IsGeographic() && ecef->IsValid() && ecef->IsECEF());
  const auto toEcef = hold(SRSTransformation::Create(wgs84.get(), ecef.get()));
  ASSERT_TRUE(toEcef);

  const Eigen::Vector3d onEquator(0, 6378137, 0);
  EXPECT_TRUE(toEcef->Transform(Eigen::Vector3d(90, 0, 0)).isApprox(onEquator));
  std::vector<Eigen::Vector3d> points = {onEquator};
  ASSERT_TRUE(hold(toEcef->Reverse())->Transform(points));
  EXPECT_TRUE(points[0].isApprox(Eigen::Vector3d(90, 0, 0), 1e-9));
  EXPECT_NEAR(*toEcef->GetXScale({90, 0, 0}), 6378137 * M_PI / 180, 1);
}

TEST(PosFiles, CopiesOfAReaderShareItsPosition) {
  const TempFolder folder;
  EXPECT_EQ(POSReader::Create(wide(folder / "pos.txt")), nullptr);
  writeBytes(folder / "pos.txt", "name|x\na|1\nb|2\n");
  const auto reader = hold(POSReader::Create(wide(folder / "pos.txt")));
  reader->SetDelimiters({"|"});
  reader->SetIgnoreLines(1);
  reader->SetIgnoreLines(-1);

  std::vector<std::string> fields;
  ASSERT_TRUE(reader->GetData(fields) && hold(new POSReader(*reader))->GetData(fields));
  EXPECT_THAT(fields, ElementsAre("b", "2"));
  EXPECT_FALSE(reader->GetData(fields));
}

using JobLogs = ClientFixture;

TEST_F(JobLogs, GiveOnlyTheLinesForTheUser) {
  Outsider("log", folder / "job.log");
  EXPECT_EQ(Log::ParseLogFile(wide(folder / "job.log")), L"[INFO]a\n[ERROR]c\n");
}

}  // namespace
}  // namespace quiltmere::test
