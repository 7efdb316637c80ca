/*
 * Checks that importing a block into a saved project takes effect completely or not at all,
 * whichever file operation fails. The exchange document and the saved project are made once; each
 * attempt copies that project, fails the nth file operation during the import and reloads the copy
 * from disk. The reload is summed up as one line of text, which must equal the line from before
 * the import or that of a whole one. After a failure the import is repeated without faults.
 */
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "foundation/text/Text.h"
#include "master/exchange/ImportExportProjectCC.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "tests/faults/writes/FailingWrites.h"
#include "tests/faults/writes/ProjectCopies.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

// The expected listing in the test spells out this count as "4 photos", so both change together.
constexpr int kPhotos = 4;

/// A block "Ouchy" of four posed photos and two tie points seen in all of them.
std::string exchangeDocument() {
  std::string photos;
  for (int id = 0; id < kPhotos; ++id) {
    photos += concat("<Photo><Id>", id, "</Id><ImagePath>p", id,
                     ".jpg</ImagePath><Pose><Rotation><Omega>0</Omega><Phi>0</Phi><Kappa>0</Kappa>"
                     "</Rotation><Center><x>",
                     id * 10, "</x><y>0</y><z>100</z></Center></Pose></Photo>");
  }
  std::string points;
  for (int point = 0; point < 2; ++point) {
    // Each point names the photo Ids 0 to 3 written above, so the two loops over photos must keep
    // the same range.
    points += concat("<TiePoint><Position><x>", point, "</x><y>5</y><z>0</z></Position>");
    for (int id = 0; id < kPhotos; ++id) {
      points += concat("<Measurement><PhotoId>", id, "</PhotoId><x>10</x><y>20</y></Measurement>");
    }
    points += "</TiePoint>";
  }
  return concat(
      "<BlocksExchange><SpatialReferenceSystems><SRS><Id>3</Id><Definition>Local:unit=meter"
      "</Definition></SRS></SpatialReferenceSystems><Block><Name>Ouchy</Name><SRSId>3</SRSId>"
      "<Photogroups><Photogroup><Name>Cam</Name><ImageDimensions><Width>6000</Width><Height>4000"
      "</Height></ImageDimensions><FocalLengthPixels>5000</FocalLengthPixels>",
      photos, "</Photogroup></Photogroups><TiePoints>", points,
      "</TiePoints></Block></BlocksExchange>");
}

/// What a fresh load of the folder lists: each ordinary block with its photos and tie points, and
/// the photos of the project's own groups.
std::string listedIn(const Path& folder) {
  const RefPtr<Project> project = test::openProject(folder);
  if (!project) return "unreadable";
  std::string listed = concat(project->GetPhotoGroups()->GetNumPhotos(), " photos;");
  for (const auto& block : project->GetATs()) {
    if (block->IsPhotoGroupOnly()) continue;
    const auto& tracks = block->GetTracks();
    // A null track list counts as 0, so a block that lost its tie points still gives a line, and
    // one that differs from the expected one.
    listed += concat(" ", toUTF8(block->GetName()), ": ", block->GetPhotoGroups()->GetNumPhotos(),
                     " photos, ", tracks ? tracks->size() : 0, " tie points;");
  }
  return listed;
}

TEST(ImportingABlock, ListsItWholeOrNotAtAllWhicheverOperationFailsSoThatARetryMakesOneCopy) {
  test::LogCapture log;
  test::TempFolder folder;
  const Path document = folder / "ouchy.xml";
  test::writeBytes(document, exchangeDocument());
  const Path saved = folder / "saved";
  const Path work = folder / "work";
  {
    const RefPtr<Project> project = Project::Create();
    // test::openProject loads "site.prj", so the project must carry this name.
    project->SetName(L"site");
    project->SetProjectDir(saved);
    ASSERT_TRUE(project->Save().Succeeded());
  }
  const std::string before = listedIn(saved);
  const std::string whole = "4 photos; Ouchy: 4 photos, 2 tie points;";
  const RefPtr<ImportExportProjectCC> exchange = ImportExportProjectCC::Create();

  test::failEachFileOperationInTurn([&](std::uint64_t n) {
    boost::filesystem::remove_all(work);
    test::copyFolder(saved, work);
    bool imported = false;
    bool reached = false;
    {
      // This reference must be gone before listedIn opens the folder again, since openProject does
      // not wait for a lock that is still held.
      const RefPtr<Project> project = test::openProject(work);
      if (!project) throw std::runtime_error(log.Text());
      // Created after the load, so that n counts operations of the import and not those of opening
      // the project.
      const test::FailingFileOperation failing(n);
      imported = exchange->ImportAT(document, project.get(), L"");
      reached = failing.Reached();
    }
    const std::string seen = listedIn(work);
    EXPECT_EQ(seen, imported ? whole : before);
    if (!imported) {
      const RefPtr<Project> project = test::openProject(work);
      EXPECT_TRUE(exchange->ImportAT(document, project.get(), L"")) << log.Text();
    }
    // A retry that added a second copy beside the first would change the line and fail here.
    EXPECT_EQ(listedIn(work), whole);
    log.Take();
    return reached;
  });
}

}  // namespace
}  // namespace quiltmere::master
