/*
 * Runs the storage helpers on real files in a temporary folder: copying, mirroring and removing
 * trees, committing part files, saving to shares and loading XML. A test lays out files with
 * writeBytes, calls a helper, then judges it by the contents, the folder listings and the captured
 * log. Listings matter as much as contents, since they show part files left behind and anything
 * reached through a link. Two tests race a helper for two seconds against a second thread that
 * exchanges folders or files with links. The framework builds the fixture anew for each test, so
 * no files pass from one to the next.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/OFStream.h"
#include "foundation/storage/PartFile.h"
#include "foundation/storage/TreeFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempFolder.h"

namespace quiltmere {
namespace {

using test::namesIn;
using test::readBytes;
using test::writeBytes;
using testing::ElementsAre;
using testing::HasSubstr;

// onShare only puts a slash in front: "/tmp/a" becomes "//tmp/a", which Linux resolves to the same
// file, so a test can write through the share name and read through the plain one.
class Files : public testing::Test {
 protected:
  /// The same file, named so that it counts as lying on a share.
  static Path onShare(const Path& path) { return "/" + path.string(); }

  test::TempFolder folder;
  test::LogCapture log;
  // Initialised from folder, so it must stay declared after it.
  const Path file = folder / "文档.xml";
};

TEST_F(Files, CopiesTreesAndRespectsExistingFiles) {
  writeBytes(folder / "from/sub/甲", "new");
  writeBytes(folder / "to/deep/sub/甲", "old");
  // The file to be copied exists three levels down in the target, so the failure has to come back
  // up through the recursion.
  EXPECT_FALSE(copyDirectory(folder / "from", folder / "to/deep", IfExists::Fail, {}));
  // 17 is EEXIST on Linux.
  EXPECT_THAT(log.Text(), HasSubstr("甲\" errorcode:17"));
  EXPECT_EQ(readBytes(folder / "to/deep/sub/甲"), "old");

  EXPECT_TRUE(copyDirectory(folder / "from", folder / "to/deep", IfExists::Replace, {}));
  EXPECT_EQ(readBytes(folder / "to/deep/sub/甲"), "new");
  // Neither a nor a/b exists yet, and the path ends in a slash: the copy has to create the missing
  // parents and accept both spellings.
  EXPECT_TRUE(copyDirectory(folder / "from", folder / "a/b/c/", IfExists::Fail, {}));
  EXPECT_THAT(namesIn(folder / "a/b/c/sub"), ElementsAre("甲"));
  // A regular file stands where a parent folder would be needed, so creation has to report
  // failure.
  EXPECT_FALSE(createDirectories(folder / "from/sub/甲/below a file"));
}

/// The file's inode: a file replaced by a copy has a new one.
ino_t inodeOf(const Path& file) {
  struct stat status {};
  // stat follows links, and a failure yields 0. Two missing files would therefore compare equal,
  // so check that a file can be read before relying on its inode.
  return stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST_F(Files, MirrorsATreeByCopyingOnlyWhatDiffers) {
  const Path source = folder / "library", target = folder / "viewer/library";
  writeBytes(source / "a.js", "first");
  writeBytes(source / "widgets/b.css", "second");
  ASSERT_EQ(symlink("a.js", (source / "alias.js").c_str()), 0);
  ASSERT_TRUE(mirrorDirectory(source, target, {})) << log.Text();
  EXPECT_EQ(readBytes(target / "widgets/b.css"), "second");
  EXPECT_TRUE(boost::filesystem::is_symlink(target / "alias.js"));

  // A changed source file, and a copy that someone changed, are copied again; the rest stays.
  writeBytes(source / "a.js", "first, longer");
  // "edited" and "second" are both six bytes long, so a comparison of sizes alone would miss this
  // change.
  writeBytes(target / "widgets/b.css", "edited");
  // Taken after the edit, so that a different inode later can come only from the mirroring, which
  // puts a new file in place instead of writing into the old one.
  const ino_t edited = inodeOf(target / "widgets/b.css");
  writeBytes(source / "widgets/c.css", "third");
  ASSERT_TRUE(mirrorDirectory(source, target, {})) << log.Text();
  EXPECT_EQ(readBytes(target / "a.js"), "first, longer");
  EXPECT_EQ(readBytes(target / "widgets/b.css"), "second");
  EXPECT_NE(inodeOf(target / "widgets/b.css"), edited);
  EXPECT_EQ(readBytes(target / "widgets/c.css"), "third");
  // The exact listing also shows that no temporary file stays beside the copies.
  EXPECT_THAT(namesIn(target / "widgets"), ElementsAre("b.css", "c.css"));

  // Nothing changes between this call and the next, so the same inode afterwards proves that the
  // file was not copied again.
  const ino_t copied = inodeOf(target / "widgets/c.css");
  ASSERT_TRUE(mirrorDirectory(source, target, {}));
  EXPECT_EQ(inodeOf(target / "widgets/c.css"), copied);
}

// A project's data may hold links, planted or not: the copy holds the same links, and neither the
// files that they lead to nor the folder above are copied in.
TEST_F(Files, CopiesLinksAsLinks) {
  // A copy that followed the link to the folder above would descend into itself again and again.
  // The limits on time and memory turn that into a failed check.
  constexpr double kMostSeconds = 2;
  constexpr double kMostMegabytes = 50;
  writeBytes(folder / "outside/survey.txt", "someone else's work");
  writeBytes(folder / "project/data/photo.jpg", "photo");
  const Path data = folder / "project/data";
  const struct {
    const char* name;
    Path pointsTo;
  } links[] = {
      {"to a file outside", folder / "outside/survey.txt"},
      {"to a folder outside", folder / "outside"},
      {"to the folder above", ".."},
      {"to itself", "to itself"},
      {"to nothing", folder / "nowhere"},
  };
  // The link text is stored as given and resolved from the folder that holds the link: ".." means
  // project, and "to itself" names the link itself.
  for (const auto& link : links) {
    ASSERT_EQ(symlink(link.pointsTo.c_str(), (data / link.name).c_str()), 0) << link.name;
  }

  // The order matters: Fail copies into a place that does not exist yet, then Replace meets the
  // links made by the first round and must replace them, not write through them.
  for (const IfExists ifExists : {IfExists::Fail, IfExists::Replace}) {
    const Path copy = folder / "moved/data";
    const test::Cost cost =
        test::measure([&] { EXPECT_TRUE(copyDirectory(data, copy, ifExists, {})) << log.Text(); });
    EXPECT_LT(cost.seconds, kMostSeconds);
    EXPECT_LT(cost.peakMegabytes, kMostMegabytes);
    EXPECT_EQ(readBytes(copy / "photo.jpg"), "photo");
    for (const auto& link : links) {
      SCOPED_TRACE(link.name);
      EXPECT_TRUE(boost::filesystem::is_symlink(copy / link.name));
      // Compares the stored text of the link, not what it resolves to, so the link to nothing can
      // be checked as well.
      EXPECT_EQ(boost::filesystem::read_symlink(copy / link.name), link.pointsTo);
    }
  }
  EXPECT_THAT(namesIn(folder / "outside"), ElementsAre("survey.txt"));
}

// Removing a block's or a lock's folder must never reach through a link that someone with write
// access to the share has left in it.
TEST_F(Files, RemovesATreeButNothingItsLinksLeadTo) {
  writeBytes(folder / "outside/survey.txt", "someone else's work");
  for (const char* photo : {"tree/photo.jpg", "tree/a/photo.jpg", "tree/a/b/photo.jpg"}) {
    writeBytes(folder / photo, "photo");
  }
  // Relative targets count from the link's own folder: from tree/a, "../.." is the test folder, so
  // the first link does reach outside/survey.txt. The targets must resolve, or a removal that
  // follows links would go unnoticed.
  const std::pair<const char*, const char*> links[] = {
      {"tree/a/file link", "../../outside/survey.txt"},
      {"tree/a/b/folder link", "../../../outside"},
      {"tree/above", ".."},
      {"tree/nothing", "nowhere"}};
  for (const auto& [link, pointsTo] : links) {
    ASSERT_EQ(symlink(pointsTo, (folder / link).c_str()), 0) << link;
  }
  ASSERT_EQ(symlink("tree", (folder / "link to tree").c_str()), 0);

  // The listing below shows that link and tree are gone, so a false result here goes with a
  // removal that was carried out.
  EXPECT_FALSE(removeAll(folder / "link to tree"));
  EXPECT_TRUE(pathExists(folder / "tree/photo.jpg")) << "a link is removed, not its target";
  EXPECT_FALSE(removeAll(folder / "tree/"));
  EXPECT_FALSE(removeAll(folder / "tree"));
  EXPECT_THAT(namesIn(folder.Path()), ElementsAre("outside"));
  EXPECT_THAT(namesIn(folder / "outside"), ElementsAre("survey.txt"));
}

TEST_F(Files, AFolderSwappedForALinkDuringRemovalLeavesTheOutsideAlone) {
  constexpr auto kRunFor = std::chrono::seconds(2);
  constexpr int kOutsideFiles = 50;
  constexpr int kFilesPerFolder = 20;
  for (int i = 0; i < kOutsideFiles; ++i) writeBytes(folder / "outside" / std::to_string(i), "x");
  const Path swapped = folder / "tree/d/e";
  const Path link = folder / "tree/d/link";

  // A neighbour's loop swaps the folder and the link back and forth, each in one step, while the
  // tree is being removed; it pauses while the next tree is planted.
  enum class Phase { Plant, Swap, Paused, Done };
  // Handshake between the threads: the main thread sets Plant and waits for Paused, which the
  // swapper sets only between two exchanges. From then until Swap is set, nothing moves while the
  // tree is rebuilt.
  std::atomic<Phase> phase{Phase::Plant};
  std::thread swapper([&] {
    // One value of phase is read per pass, so both branches decide on the same state.
    for (Phase now; (now = phase) != Phase::Done;) {
      if (now == Phase::Swap) {
        // The result is ignored because the removal may already have taken one of the two names,
        // and then the exchange simply fails.
        renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      } else if (now == Phase::Plant) {
        // Succeeds only while phase is still Plant, so a value that the main thread has set
        // meanwhile is not overwritten.
        phase.compare_exchange_strong(now, Phase::Paused);
      }
    }
  });
  int removals = 0;
  for (const auto end = std::chrono::steady_clock::now() + kRunFor;
       std::chrono::steady_clock::now() < end; ++removals) {
    phase = Phase::Plant;
    while (phase != Phase::Paused) std::this_thread::yield();
    // Clears what the last round left, since a removal disturbed by the swaps may not finish. This
    // must wait for Paused.
    boost::filesystem::remove_all(folder / "tree");
    // Three nested levels of 20 files make 60 files to delete, which gives the swaps time to fall
    // into the middle of a removal.
    for (const char* level : {"", "/f", "/f/g"}) {
      for (int i = 0; i < kFilesPerFolder; ++i) {
        writeBytes(swapped.string() + level + "/" + std::to_string(i), "planted");
      }
    }
    EXPECT_EQ(symlink((folder / "outside").c_str(), link.c_str()), 0);
    phase = Phase::Swap;
    // The result does not count here: the removal may fail under the swaps, as long as the files
    // outside stay.
    removeAll(folder / "tree");
    // Stops at the first loss, so that the message gives the number of rounds that passed before
    // it.
    if (namesIn(folder / "outside").size() != kOutsideFiles) break;
  }
  phase = Phase::Done;
  swapper.join();
  EXPECT_EQ(namesIn(folder / "outside").size(), kOutsideFiles) << "after " << removals;
  // Guards against a pass that means nothing because hardly any round ran.
  EXPECT_GT(removals, 10);
}

// A project's data is copied when it moves; a neighbour who swaps a folder or a file of it for a
// link while the copy walks must not get what the link leads to copied in.
TEST_F(Files, AFolderOrFileSwappedForALinkDuringACopyBringsNothingFromOutside) {
  constexpr auto kRunFor = std::chrono::seconds(2);
  constexpr int kFilesPerFolder = 20;
  // The names 0 to 19 are the same inside and outside. Only the text tells which file a copy was
  // made from.
  for (int i = 0; i < kFilesPerFolder; ++i) {
    writeBytes(folder / "outside" / std::to_string(i), "someone else's");
    writeBytes(folder / "tree/d/e" / std::to_string(i), "planted");
  }
  writeBytes(folder / "tree/d/f", "planted");
  const std::pair<Path, Path> swaps[] = {{folder / "tree/d/e", folder / "tree/d/folder link"},
                                         {folder / "tree/d/f", folder / "tree/d/file link"}};
  ASSERT_EQ(symlink((folder / "outside").c_str(), swaps[0].second.c_str()), 0);
  ASSERT_EQ(symlink((folder / "outside/0").c_str(), swaps[1].second.c_str()), 0);

  // No pause is needed as in the removal test: the source tree is only read, and the swapper never
  // touches the copy that is deleted between rounds.
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    while (!done) {
      for (const auto& [place, link] : swaps) {
        renameat2(AT_FDCWD, place.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      }
    }
  });
  const Path copy = folder / "copy";
  const auto copiedFromOutside = [&] {
    for (boost::filesystem::recursive_directory_iterator entry(copy), end; entry != end; ++entry) {
      // symlink_status looks at the entry itself: a link in the copy is allowed, and only a
      // regular file with the foreign text counts as a leak.
      if (boost::filesystem::is_regular_file(entry->symlink_status()) &&
          readBytes(entry->path()) == "someone else's") {
        return true;
      }
    }
    return false;
  };
  int copies = 0;
  bool leaked = false;
  for (const auto end = std::chrono::steady_clock::now() + kRunFor;
       !leaked && std::chrono::steady_clock::now() < end; ++copies) {
    copyDirectory(folder / "tree", copy, IfExists::Replace, {});
    // Has to look before the copy is deleted in the next line.
    leaked = copiedFromOutside();
    boost::filesystem::remove_all(copy);
  }
  done = true;
  swapper.join();
  EXPECT_FALSE(leaked) << "after " << copies;
  EXPECT_GT(copies, 10);
}

TEST_F(Files, AFailedCommitLeavesTheTargetInPlace) {
  writeBytes(file, "old");
  EXPECT_FALSE(PartFile(file).Finish()) << "nothing was written to commit";
  EXPECT_THAT(log.Text(), HasSubstr("Rename Failed: "));
  // The write succeeds, so the negation makes the writer return false: this is a writer that gives
  // up after some text has already gone out.
  EXPECT_FALSE(replaceFile(file, [](std::ostream& stream) { return !(stream << "abandoned"); }));
  EXPECT_EQ(readBytes(file), "old");
  EXPECT_THAT(namesIn(folder.Path()), ElementsAre("文档.xml"));
}

TEST_F(Files, AFullDiskIsReportedAndLeavesTheOldDocument) {
  // Small enough to sit in every buffer until the last flush.
  const std::string text(200, 'x');
  // Returns true as long as the text fits the stream's buffer, so the writer itself sees no error.
  // The failure appears at the flush, which the saving function has to check.
  const ContentWriter writeText = [&](std::ostream& stream) { return !(stream << text).fail(); };
  Tree tree;
  addTreeValue(tree, "a", text);
  const std::function<bool()> saves[] = {
      [&] { return savePropertyTreeByPartFile(tree, file, Storage::Plain); },
      [&] { return savePropertyTreeByPartFile(tree, file, Storage::Enciphered); },
      [&] { return savePropertyTreeByPartFile(tree, onShare(file), Storage::PlainNetworkSafe); },
      [&] { return savePropertyTreeAtomic(tree, file, LockType::FileLock, {}); },
      [&] { return replaceFile(file, writeText); },
      [&] { return replaceEncipheredFile(file, writeText); }};
  for (const auto& save : saves) {
    writeBytes(file, "old");
    {
      // The limit of 150 lies below the 200 characters of text. The inner block lifts it before
      // the file is read and saved again.
      const test::FileSizeLimit fullDisk(150);
      EXPECT_FALSE(save());
    }
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_THAT(namesIn(folder.Path()), ElementsAre("文档.xml"));
    // The same save works without the limit, which shows that the limit caused the failure above.
    EXPECT_TRUE(save());
    EXPECT_GE(readBytes(file).size(), text.size());
  }
}

TEST_F(Files, ANetworkTargetAppearsOnlyWhenClosedAndAFailedCopyIsKept) {
  const Path privateCopies = getUserAppFolder() / "files";
  EXPECT_FALSE(isNetworkPath(file));
  OFStream stream(onShare(file));
  stream << "text" << std::flush;
  // Even a flush must not make the target visible. Until Close, the text lies elsewhere.
  EXPECT_FALSE(pathExists(file));
  EXPECT_TRUE(stream.Close());
  EXPECT_EQ(readBytes(file), "text");
  EXPECT_THAT(namesIn(privateCopies), ElementsAre());

  // The folder gone does not exist, so the transfer to the target fails and the private copy is
  // what remains of the document.
  EXPECT_FALSE(savePropertyTree(onShare(folder / "gone/a.xml"), {}, Storage::PlainNetworkSafe));
  EXPECT_THAT(log.Text(), HasSubstr("a.xml\" failed"));
  EXPECT_THAT(namesIn(privateCopies), ElementsAre(testing::EndsWith(".xml")));
}

TEST_F(Files, DocumentsKeepOnlyTheTextOfLeaves) {
  // The text t is dropped because a has an attribute and so is no leaf, while b keeps its text
  // with the blanks around it. The white space between elements is laid out anew.
  writeBytes(file, "<r>\r\n <a x='1'>t</a> <b> 测&amp; </b><!--c--></r>");
  Tree tree;
  ASSERT_TRUE(loadPropertyTree(file, tree, Storage::Plain));
  ASSERT_TRUE(savePropertyTreeAtomic(tree, file, LockType::FolderLock, {}));
  EXPECT_EQ(decipher(readBytes(file)),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<r>\n\t<a x=\"1\"/>\n\t<b> 测&amp; </b>\n\t<!--c-->\n</r>\n");
  Tree reread;
  // Saved under a folder lock and read under a file lock: the kind of lock leaves no trace in the
  // document.
  EXPECT_TRUE(loadPropertyTreeAtomic(file, LockType::FileLock, reread, Storage::Enciphered, {}));
  EXPECT_EQ(reread, tree);
}

TEST_F(Files, AFailedLoadSaysWhyAndLeavesTheTree) {
  writeBytes(folder / "plain", "<a/>");
  writeBytes(folder / "cut", *encipher("<a><b>"));
  // One case for each stage of a load, in order: opening, deciphering, parsing. The file "cut"
  // deciphers well but holds XML that ends too early.
  const std::pair<const char*, const char*> cases[] = {{"missing", "open file failed:"},
                                                       {"plain", "encrypt file is bad:"},
                                                       {"cut", "Parse XML Failed:"}};
  for (const auto& [name, message] : cases) {
    Tree tree("before");
    EXPECT_FALSE(loadPropertyTree(folder / name, tree, Storage::Enciphered));
    // A caller can keep using its old tree after a failed load, since nothing of the new one is
    // put into it.
    EXPECT_EQ(tree.data(), "before");
    // Engines and clients of a queue read many documents: the line must say which one failed.
    EXPECT_THAT(log.Take(), HasSubstr(message + (folder / name).string()));
  }
}

}  // namespace
}  // namespace quiltmere
