/*
 * Checks which definition strings become a spatial reference, what the reference then reports, and
 * how the manager keys, shares, writes and reads references. The first tests call create(), which
 * goes straight to SpatialReference::Create. The later ones use the single SpatialReferenceManager
 * of the process, so an entry registered by one test can still be there in the next. Refusals
 * matter as much as successes: definitions that name paths, files of the working folder or missing
 * grids must come back null or give no usable transformation.
 */
#include <algorithm>
#include <cmath>

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/geodesy/SRSTransformation.h"
#include "core/geodesy/SpatialReference.h"
#include "core/geodesy/SpatialReferenceTree.h"
#include "foundation/text/TreeText.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::core {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr char kWgs84Wkt[] =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]])";

RefPtr<SpatialReference> create(const std::string& definition) {
  return SpatialReference::Create(L"", definition);
}

// Builds a compound system from the constant above and a vertical datum that carries the grid list
// in its PROJ4_GRIDS extension. The list goes in unescaped, so it must not contain a double quote;
// several grids are separated by commas.
std::string withGeoidGrids(const std::string& grids) {
  return concat(R"(COMPD_CS["c",)", kWgs84Wkt, R"(,VERT_CS["v",VERT_DATUM["d",2005,)",
                R"(EXTENSION["PROJ4_GRIDS",")", grids, R"("]],UNIT["metre",1]]])");
}

TEST(SpatialReference, DescribesEachKindOfDefinition) {
  // The first row shows that text after the two ENU numbers is tolerated. Without a vertical part,
  // EPSG:4326 answers "unit" for z, while the three-dimensional EPSG:4979 answers "meter". In the
  // last row the vertical part brings its own unit, so x and y are in feet and z is in metres.
  const struct {
    std::string definition, xyUnit, zUnit, projection;
    bool geographic, vertical;
  } cases[] = {{"ENU:45.5,7.25 and more", "meter", "meter", "", false, false},
               {"LocalGrid", "meter", "meter", "", false, false},
               {"EPSG:4978", "meter", "meter", "", false, false},
               {"EPSG:4326", "degree", "unit", "WGS 84", true, false},
               {kWgs84Wkt, "degree", "unit", "WGS 84", true, false},
               {"EPSG:4979", "degree", "meter", "WGS 84", true, false},
               {"EPSG:4326+5773", "degree", "meter", "WGS 84", true, true},
               {"EPSG:2263", "us survey foot", "us survey foot",
                "NAD83 / New York Long Island (ftUS)", false, false},
               {"EPSG:2263+5773", "us survey foot", "meter", "NAD83 / New York Long Island (ftUS)",
                false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.definition);
    const auto reference = create(c.definition);
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->GetXYUnit(), c.xyUnit);
    EXPECT_EQ(reference->GetZUnit(), c.zUnit);
    EXPECT_EQ(reference->GetProjectionName(), c.projection);
    EXPECT_EQ(reference->IsGeographic(), c.geographic);
    EXPECT_EQ(reference->HasVertCS(), c.vertical);
    // These two flags are each true for a single row, so they are worked out from the definition
    // instead of taking two more columns.
    EXPECT_EQ(reference->IsUnknown(), c.definition == "LocalGrid");
    EXPECT_EQ(reference->IsECEF(), c.definition == "EPSG:4978");
  }
}

TEST(SpatialReference, RefusesAndLogsWhatItCannotParse) {
  EXPECT_FALSE(create(""));
  // One ENU text lacks its longitude and one has a latitude that is not a number. "localGrid"
  // differs from the accepted "LocalGrid" only in its first letter, so the match is
  // case-sensitive.
  for (const std::string definition : {"ENU:45.5", "ENU:nan,7", "localGrid", "EPSG:999999"}) {
    // A new capture for each definition keeps the message of an earlier one from satisfying the
    // checks.
    const test::LogCapture log;
    EXPECT_FALSE(create(definition));
    EXPECT_THAT(log.Text(), HasSubstr("OGR SetFromUserInput error code: "));
    // The definition becomes part of the regular expression, so the dot in "ENU:45.5" matches any
    // character. A definition with brackets or a plus sign would need escaping here.
    EXPECT_THAT(log.Text(), testing::ContainsRegex("OGR error code: [1-9],wkt:" + definition));
  }
}

TEST(SpatialReference, NeedsTheGridOfItsGeoid) {
  EXPECT_FALSE(create("EPSG:4326+3855"));
  EXPECT_FALSE(create(withGeoidGrids("missing.gtx")));
  // One grid that is present does not make up for another in the same list that is missing.
  EXPECT_FALSE(create(withGeoidGrids("egm96_15.gtx,missing.gtx")));
  EXPECT_TRUE(create(withGeoidGrids("egm96_15.gtx")));
  EXPECT_TRUE(create("EPSG:4490+5737")) << "no grid is known for this datum";
}

TEST(SpatialReference, FollowsNoPathOrUrl) {
  const test::TempFolder folder;
  const std::string wktFile = (folder / "system.prj").string();
  // The file holds a valid definition, so a refusal cannot be put down to its contents.
  test::writeBytes(wktFile, kWgs84Wkt);
  const test::LogCapture log;
  // The braced list needs one common element type, which is why the bare literals are wrapped in
  // std::string.
  for (const std::string& definition :
       {wktFile, "ESRI::" + wktFile, std::string("http://127.0.0.1:9/system.prj"),
        std::string("+init=/usr/share/proj/nad83:101"),
        std::string("+proj=longlat +ellps=bessel +nadgrids=/usr/share/proj/BETA2007.gsb"),
        withGeoidGrids("/usr/share/proj/egm96_15.gtx"), withGeoidGrids("../proj/egm96_15.gtx")}) {
    EXPECT_FALSE(create(definition)) << definition;
  }
  // The grid refused above with a directory in front is accepted by its bare name, so it is the
  // path that decides.
  EXPECT_TRUE(create("+proj=longlat +ellps=bessel +nadgrids=BETA2007.gsb"));
  EXPECT_TRUE(create("http://www.opengis.net/def/crs/EPSG/0/4326")) << "a name, never fetched";
}

// A document from outside names its system; run from a folder that others fill, a bare name of
// an "init" file or a grid must not open what lies there, nor wait on a pipe of that name.
TEST(SpatialReference, OpensNoFileOfTheWorkingFolder) {
  constexpr double kMostSeconds = 5;
  const test::TempFolder folder;
  // The file has the layout of a PROJ init file with a section named x, so "+init=secret_init2:x"
  // would resolve if the working folder were searched.
  test::writeBytes(folder / "secret_init2", "<x> +proj=longlat +ellps=WGS84 +no_defs <>\n");
  // Opening a FIFO for reading blocks until a writer appears, so an attempt to open this one shows
  // up as lost time.
  ASSERT_EQ(mkfifo((folder / "fifo_grid").c_str(), 0600), 0);
  const boost::filesystem::path before = boost::filesystem::current_path();
  // The working folder belongs to the whole process. Until it is set back below, use EXPECT and
  // not ASSERT, since an early return would leave later tests in a folder that is about to be
  // deleted.
  boost::filesystem::current_path(folder.Path());
  const test::LogCapture log;
  const RefPtr<SpatialReference> wgs84 = create("EPSG:4326");
  const test::Cost cost = test::measure([&] {
    for (const std::string& definition :
         {std::string("+init=secret_init2:x"),
          std::string("+proj=longlat +ellps=bessel +nadgrids=fifo_grid"),
          std::string("+proj=longlat +ellps=bessel +geoidgrids=fifo_grid"),
          withGeoidGrids("fifo_grid")}) {
      const RefPtr<SpatialReference> system = create(definition);
      const RefPtr<SRSTransformation> transformation =
          system ? SRSTransformation::Create(system.get(), wgs84.get()) : nullptr;
      // Refusing the definition, refusing the transformation and yielding a non-finite x all pass;
      // only a usable coordinate fails.
      EXPECT_FALSE(transformation && std::isfinite(transformation->Transform({13, 52, 0}).x()))
          << definition;
    }
  });
  // Checked while the temporary folder is still current, to show that a known grid does not depend
  // on the working folder.
  EXPECT_TRUE(create("+proj=longlat +ellps=bessel +nadgrids=BETA2007.gsb"));
  boost::filesystem::current_path(before);
  EXPECT_LT(cost.seconds, kMostSeconds);
}

// The other tests call KeyOf on both sides of a comparison and would still agree if the hash
// changed; only these literals hold it to the stored values. The byte 0x80 is included because
// signed and unsigned char give it different values.
TEST(SpatialReferenceManager, KeysAreThoseOfStoredDocuments) {
  EXPECT_EQ(SpatialReferenceManager::KeyOf("abc"), 0x2733E3522C30u);
  EXPECT_EQ(SpatialReferenceManager::KeyOf("\x80"), 0xFFFFFFF633072B69u);
  EXPECT_EQ(SpatialReferenceManager::KeyOf(""), 0u);
}

TEST(SpatialReferenceManager, SharesOneReferenceForEachText) {
  SpatialReferenceManager& manager = *SpatialReferenceManager::Instance();
  for (const std::string definition : {"EPSG:32601", "Local site"}) {
    const SpatialReference* first = manager.GetOrCreate(definition, L"A");
    ASSERT_TRUE(first);
    // The second name is ignored: the text alone identifies the reference, and the name from the
    // first call stays.
    EXPECT_EQ(manager.GetOrCreate(definition, L"B"), first);
    EXPECT_EQ(manager.Find(first->GetKey()), first);
    EXPECT_EQ(first->GetName(), L"A");
  }
  // The same text is registered by now, yet a reference made without the manager has a key that
  // the manager does not find. Take keys only from references the manager returned.
  EXPECT_EQ(manager.Find(create("EPSG:32601")->GetKey()), nullptr);
}

TEST(SpatialReferenceList, IsWrittenInKeyOrderWithTheTextsOfTheKeys) {
  SpatialReferenceManager& manager = *SpatialReferenceManager::Instance();
  const SpatialReference* local = manager.GetOrCreate("Local quarry", L"\u77ff");
  EXPECT_EQ(local->GetWKT(), "UnKnown");
  // The trailing newline is part of the text and so of the key; it has to survive formatting and
  // parsing, or the lookup below fails.
  manager.GetOrCreate("ENU:1,2\n", L"");

  Tree written;
  addTreeValue(written, "SpatialReferences", manager);
  // Declared as a value on purpose: the parsed document is a temporary, and a reference into it
  // would dangle after this statement.
  const Tree list = parseXml(formatXml(written))->get_child("SpatialReferences");
  std::vector<std::uint64_t> keys;
  for (const auto& [name, entry] : list) {
    ASSERT_EQ(name, "SRS");
    // The key is computed again from the written text. Writing the WKT instead would store
    // "UnKnown" for the local system, and its key would no longer match.
    keys.push_back(SpatialReferenceManager::KeyOf(entry.get_child("Definition").data()));
    ASSERT_TRUE(manager.Find(keys.back()));
    if (keys.back() == local->GetKey()) {
      EXPECT_EQ(entry.get_child("Name").data(), "\u77ff");
    }
  }
  // Other tests may have registered references in the same manager, so the exact list cannot be
  // expected.
  EXPECT_THAT(
      keys, testing::IsSupersetOf({local->GetKey(), SpatialReferenceManager::KeyOf("ENU:1,2\n")}));
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(SpatialReferenceList, RegistersEachEntryAsStoredAndTrimmed) {
  // Covers an entry without a definition, an element with another tag, a name that follows its
  // definition, and definitions with white space at either end.
  const Tree document = *parseXml(
      "<List><SRS><Name>no definition</Name></SRS>"
      "<Other><Definition>ENU:5,6</Definition></Other>"
      "<SRS><Definition>Local pit</Definition><Name>\u77ff</Name></SRS>"
      "<SRS><Definition>ENU:3,4 </Definition></SRS>"
      "<SRS><Definition> EPSG:32632\n</Definition></SRS></List>");
  SpatialReferenceManager& manager = *SpatialReferenceManager::Instance();
  const test::LogCapture log;
  const auto find = [&](const char* text) { return manager.Find(manager.KeyOf(text)); };

  EXPECT_FALSE(readTreeValue(document, "Missing", manager));
  ASSERT_TRUE(readTreeValue(document, "List", manager));
  ASSERT_TRUE(find("Local pit"));
  EXPECT_EQ(find("Local pit")->GetName(), L"\u77ff");
  // The stored text has a trailing space, and both it and the trimmed text must lead to a
  // reference, since keys may have been made from either.
  EXPECT_TRUE(find("ENU:3,4 "));
  EXPECT_TRUE(find("ENU:3,4"));
  EXPECT_FALSE(find("ENU:5,6"));
  ASSERT_TRUE(find("EPSG:32632") && find(" EPSG:32632\n"));
  EXPECT_EQ(find(" EPSG:32632\n")->GetProjectionName(), find("EPSG:32632")->GetProjectionName());
  // The entry without a definition is passed over without an error being logged.
  EXPECT_THAT(log.Text(), Not(HasSubstr("[ERROR]")));
}

}  // namespace
}  // namespace quiltmere::core
