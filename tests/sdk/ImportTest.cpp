/*
 * Imports blocks from binary packages and XML files and checks what the project makes of them. The
 * fixture first has the helper program write a completed block "North" in each format, along with
 * the separate sections of a package, from which the tests build whole, partial or damaged
 * packages. An imported block must get ids, names and folders that do not clash with those in the
 * project, and loses its ties to the project it came from. A failed import must leave the project
 * and its folders as they were.
 */
#include "tests/sdk/ClientFixture.h"

namespace quiltmere::test {
namespace {

class Import : public ClientFixture {
 protected:
  Import() { Outsider("block", input); }

  // The default name has its extension in capitals, so the tests that use it also show that case
  // does not matter.
  bool ImportBytes(const std::string& bytes, const std::string& name = "package.AT") {
    writeBytes(folder / name, bytes);
    return project->ImportAT(folder / name);
  }
};

TEST_F(Import, APackageBecomesABlockOfThisProject) {
  // Takes the first block ID and the first photo group, so the imported block cannot get by with
  // the numbers it brings along.
  const auto first = MakeBlock();
  ASSERT_TRUE(ImportBytes(Package()));
  // The result section arrives byte for byte, and the temporary folder used on the way is empty
  // afterwards.
  EXPECT_EQ(readBytes(ResultFile("North")), readBytes(input / "result"));
  EXPECT_THAT(namesIn(projectDir / "Project/Intermediate/~temp"), IsEmpty());

  // From here on the checks see what was stored, not the objects that the import left in memory.
  Reopen();
  const auto block = hold(project->GetAT(L"North"));
  ASSERT_TRUE(block);
  EXPECT_NE(block->GetID(), first->GetID());
  // The package was written with a job ID and a reconstruction named "Foreign". Both belong to the
  // project it came from and must not come along.
  EXPECT_FALSE(block->GetJobId());
  EXPECT_FALSE(block->RemoveReconstruction(L"Foreign"));
  EXPECT_FALSE(block->ExportAT(folder / "not completed.xml", {}));
  const auto group = hold(block->GetPhotoGroups())->GetPhotoGroups()[0];
  // Index 1, because the group of the first block is at 0. The block's group and the project's
  // copy must agree in name and ID.
  const auto copy = hold(project->GetPhotoGroups())->GetPhotoGroups().at(1);
  EXPECT_THAT(convertUTF16toUTF8(group->GetName()), testing::StartsWith("1North_"));
  EXPECT_EQ(copy->GetName(), group->GetName());
  EXPECT_EQ(copy->GetID(), 1);
  EXPECT_EQ(group->GetID(), 1);

  // Both sets of photos were numbered from 0, yet a block made of them must lose none.
  ASSERT_TRUE(hold(project->CreateAT(L"Both"))->SumbitATJob());
  // Two blocks of 24 photos each give 48 views. Had equal photo ids been merged, there would be
  // 24.
  EXPECT_THAT(Outsider("begin-job", queue), HasSubstr("2 cameras, 48 views"));
}

TEST_F(Import, LaterPhotosGetIdsAboveThoseOfThePackage) {
  writeBytes(ResultFile("North"), "left by an earlier block");
  // Both the systems and the result are empty here. The missing systems are only noted in the log,
  // and without a result no result file is written.
  ASSERT_TRUE(ImportBytes(makePackage("", readBytes(input / "document"), "")));
  EXPECT_THAT(log.Text(), HasSubstr("SpatialReferences is empty"));
  // The block takes folders that nothing occupies, and leaves what it finds alone.
  EXPECT_EQ(readBytes(ResultFile("North")), "left by an earlier block");
  EXPECT_FALSE(fs::exists(ResultFile("North_2")));

  Outsider("photos", input);
  const auto photo = hold(Photo::Create(wide(input / "photos/IMG_00000.jpg")));
  hold(project->GetPhotoGroups())->GetPhotoGroups()[0]->AddPhoto(photo.get());
  // The package's photos occupy the ids 0 to kPhotoCount - 1, so the next free one is kPhotoCount
  // itself.
  EXPECT_EQ(photo->GetID(), kPhotoCount);
}

TEST_F(Import, ABadPackageAddsNothing) {
  const std::string whole = Package();
  const std::string document = readBytes(input / "document");
  // Changes one byte in a copy of the valid package, so each case differs from a good one in a
  // single place. In the top byte of a signed length, -1 sets the sign bit, while 0x7f leaves it
  // clear and makes the length enormous.
  const auto patched = [&](std::size_t offset, char byte) {
    return std::string(whole).replace(offset, 1, 1, byte);
  };
  const std::pair<const char*, std::string> cases[] = {
      {"cut in the header", whole.substr(0, 31)},
      {"cut in the result", whole.substr(0, whole.size() - 1)},
      {"no leading zero", patched(0, 1)},
      {"negative length", patched(7, -1)},
      {"huge length", patched(15, 0x7f)},
      {"negative reserved length", patched(31, -1)},
      {"malformed systems", makePackage("<SpatialReferences", document, "result")},
      {"damaged document", makePackage("", document.substr(0, document.size() / 2), "result")},
      {"name that leaves the folder", Package("escaping-document")},
  };
  for (const auto& [what, bytes] : cases) {
    EXPECT_FALSE(ImportBytes(bytes)) << what;
    // Taking the log empties it, so every case has to write its own message.
    EXPECT_THAT(log.Take(), HasSubstr("ImportBinaryAT Failed,file:")) << what;
  }
  // Checked once after all the cases, so a trace left by any of them would show: a block, a photo
  // or a folder beside "Intermediate".
  EXPECT_THAT(project->GetATNames(), IsEmpty());
  EXPECT_EQ(hold(project->GetPhotoGroups())->GetNumPhotos(), 0);
  EXPECT_THAT(namesIn(projectDir / "Project"), ElementsAre("Intermediate"));
}

TEST_F(Import, APackageNeverOverwritesABlockOfItsName) {
  ASSERT_TRUE(ImportBytes(Package()));
  // Same block name but another result, so an overwrite would change the result file and a partial
  // import would raise the photo count.
  EXPECT_FALSE(ImportBytes(makePackage("", readBytes(input / "document"), "another result")));
  EXPECT_EQ(readBytes(ResultFile("North")), readBytes(input / "result"));
  EXPECT_EQ(hold(project->GetPhotoGroups())->GetNumPhotos(), kPhotoCount);
}

TEST_F(Import, TheExtensionChoosesTheFormat) {
  EXPECT_FALSE(project->ImportAT(folder / "missing.at"));
  // Only the last extension counts, so the bytes of a good package are turned away as ".bak"
  // before they are read.
  EXPECT_FALSE(ImportBytes(Package(), "package.at.bak"));
  EXPECT_THAT(log.Take(), HasSubstr("not support:"));
  // Here the extension is known but the content does not fit it, which gives a different message
  // from an unknown extension.
  EXPECT_FALSE(ImportBytes(Package(), "package.xml"));
  EXPECT_THAT(log.Take(), HasSubstr("ImportAT Failed,file:"));

  // The same block in XML, again with capitals in the extension. A new process then finds all 24
  // photos with their poses.
  ASSERT_TRUE(ImportBytes(readBytes(input / "block.xml"), "Block.XML"));
  EXPECT_THAT(ShowInNewProcess(), HasSubstr("block North: 24 photos, 24 posed"));
}

}  // namespace
}  // namespace quiltmere::test
