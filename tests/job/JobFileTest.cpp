/*
 * Checks how a job is written to its work file and read back: the container's bytes, the XML
 * inside, the rules a document must meet and the lock on the file. LoadXml stores a document and
 * loads it as a job, giving null when it is refused. Raw bytes are written where a check comes
 * before the XML is parsed. A loaded job keeps its file locked, so it has to go before the file is
 * loaded again.
 */
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/TreeText.h"
#include "tests/job/QueueFixture.h"

namespace quiltmere::job {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;

// The saved XML is compared with this as text, so the order of the elements counts, and so do the
// empty ones. The nine digits of 0.333333343 are enough to bring a float back unchanged.
constexpr char kFullDocument[] =
    "<Job><Version>2.0</Version><ID>AT_区块</ID><Description>AT</Description>"
    "<ProjectLocation><Path>D:\\p</Path><SubPath>a\\b</SubPath></ProjectLocation>"
    "<RunInfo><SubmitHost>h</SubmitHost><SubmitUser>u</SubmitUser>"
    "<SubmitTime>2020-12-25T10:55:25</SubmitTime><SubmitMachineID>m</SubmitMachineID>"
    "<RunHost>rh</RunHost><RunUser>ru</RunUser><RunStartTime>2020-12-25T11:00:00</RunStartTime>"
    "<RunEndTime/><RunMachineID>rm</RunMachineID><RunPort>7</RunPort></RunInfo>"
    "<Feedback><Percent>0.333333343</Percent><Status>2</Status><Message>busy</Message>"
    "<Property><A>1</A></Property><TaskFeedbacks><TaskFeedback><Key>t</Key>"
    "<Value><Percent>5</Percent><Status>11</Status></Value></TaskFeedback></TaskFeedbacks>"
    "<RunHost>rh</RunHost><LastUpdateTime>2020-12-25T11:00:01</LastUpdateTime></Feedback>"
    "<JobPriority>2</JobPriority><Tasks><Task><ID>t</ID><ParentID>p</ParentID><Name>n</Name>"
    "<Type>6</Type><ProjectLocation><Path>D:\\p</Path><SubPath>a\\b</SubPath></ProjectLocation>"
    "<RunInfo><SubmitHost/><SubmitUser/><SubmitTime/><SubmitMachineID/><RunHost/><RunUser/>"
    "<RunStartTime/><RunEndTime/><RunMachineID/><RunPort>10101</RunPort></RunInfo>"
    "<Percent>5</Percent><WorkLoad>100</WorkLoad><Status>11</Status><Message>go</Message>"
    "<NumFailed>3</NumFailed><LogFileName>t.log</LogFileName><Dependencies>"
    "<Dependency>a</Dependency><Dependency>b</Dependency></Dependencies></Task></Tasks></Job>";

class JobFileTest : public testing::Test {
 protected:
  RefPtr<Job> Load(const Path& file) {
    RefPtr<Job> job = Job::Create();
    return job->Load(file, LockType::FileLock, /*warn=*/true) ? job : nullptr;
  }

  /// Loads the document from a file named by its ID, unless another name is given.
  RefPtr<Job> LoadXml(const std::string& xml, std::optional<std::string> name = std::nullopt) {
    const Tree document = parseXml(xml).value();
    if (!name) name = document.get<std::string>("Job.ID", "") + ".work";
    // An ID such as ../a gives ../a.work, which is no path component; a.work then takes its place,
    // so the test writes inside its own folder.
    file_ = folder_ / (isPathComponent(*name) ? *name : "a.work");
    EXPECT_TRUE(Job::SaveZippedPropertyTree(file_, document, Storage::Enciphered));
    return Load(file_);
  }

  static bool IsFree(const Path& file) {
    return SemaphoreFile(file, LockType::FileLock).Lock(LockMode::Exclusive, Timeout(0));
  }

  // Must be declared before file_, which is built from it.
  test::TempFolder folder_;
  Path file_ = folder_ / "a.work";
  test::LogCapture log_;
};

TEST_F(JobFileTest, KeepsEveryFieldInOrder) {
  auto job = LoadXml(kFullDocument);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->GetID(), L"AT_区块");
  EXPECT_EQ(job->GetTask("t")->GetPropertyFilePath(), "D:/p/Project/Intermediate/Job/a/b/t.bin");
  // With the file removed, what is read back can come from Save alone. The job is dropped before
  // the load because it holds the lock while it lives.
  removeFile(file_);
  ASSERT_TRUE(job->Save());
  job.reset();

  Tree saved;
  ASSERT_TRUE(
      Job::LoadZippedPropertyTreeAtomic(file_, LockType::FileLock, saved, Storage::Enciphered, {}));
  EXPECT_EQ(formatXml(saved), formatXml(*parseXml(kFullDocument)));
  EXPECT_EQ(test::readBytes(file_).substr(0, 3), "zip");
}

TEST_F(JobFileTest, HoldsTheMagicTheLengthAndAGzipStream) {
  ASSERT_TRUE(Job::SaveZippedPropertyTree(file_, *parseXml("<Job>x</Job>"), Storage::Plain));
  std::string bytes = test::readBytes(file_);
  // The 13 bytes are the marker's 3, then 4 zero bytes, a 4-byte length with its low byte first,
  // and the first 2 of the gzip stream. The stream starts at byte 11, hence the size minus 11,
  // which fits one char as long as it stays below 256.
  EXPECT_EQ(bytes.substr(0, 13),
            "zip\0\0\0\0"s + static_cast<char>(bytes.size() - 11) + "\0\0\0\x1f\x8b"s);

  // The marker is matched without regard to case.
  test::writeBytes(file_, bytes.replace(0, 3, "ZiP"));
  Tree tree;
  ASSERT_TRUE(Job::LoadZippedPropertyTree(file_, tree, Storage::Plain));
  EXPECT_EQ(tree.get<std::string>("Job"), "x");
}

TEST_F(JobFileTest, RefusesDamagedBytes) {
  constexpr Storage kPlain = Storage::Plain, kEnciphered = Storage::Enciphered;
  // The cases get past one check after another: the marker, the deciphering, the four bytes that
  // follow, the length. A length of 3 with 2 bytes left is refused, while 2 with 2 goes on to the
  // XML parser. Without the s suffix a literal would end at its first zero byte.
  const struct {
    std::string bytes;
    Storage storage;
    const char* message;
  } cases[] = {
      {"zi", kEnciphered, "fs fail:"},
      {"zipgarbage", kEnciphered, "encrypt file is bad:"},
      {"zip" + *encipher("\xff\xff\xff\xff\0\0\0\0"s), kEnciphered, "encrypt file is bad2:"},
      {"zip" + *encipher("\0\0\0\0\xff\xff\xff\x7f"s), kEnciphered, "encrypt file is bad3:"},
      {"zip\0\0\0\0\xff\xff\xff\xff"s, kPlain, "encrypt file is bad3:"},
      {"zip\0\0\0\0\3\0\0\0ab"s, kPlain, "encrypt file is bad3:"},
      {"zip\0\0\0\0\2\0\0\0ab"s, kPlain, "Parse XML Failed:"}};
  for (const auto& c : cases) {
    // Three cases expect the same message, so each must be judged by its own log.
    log_.Take();
    test::writeBytes(file_, c.bytes);
    Tree tree;
    EXPECT_FALSE(Job::LoadZippedPropertyTree(file_, tree, c.storage));
    EXPECT_THAT(log_.Text(), HasSubstr(c.message));
  }
}

TEST_F(JobFileTest, RefusesNewerVersionsAndPathsThatEscape) {
  // The version is compared as a number: 2.9 passes but 3.0 does not, nor does 10, which as text
  // would sort before 2. A version that is no number, abc, is let through.
  const std::pair<std::string, bool> cases[] = {
      {"<Version>2.9</Version>", true},
      {"<Version>abc</Version>", true},
      {"<Version>3.0</Version>", false},
      {"<Version>10</Version>", false},
      {"<ID>../a</ID>", false},
      {"<ProjectLocation><SubPath>a/../..</SubPath></ProjectLocation>", false},
      {"<Tasks><Task><ID>..\\t</ID></Task></Tasks>", false},
      {"<Tasks><Task><ProjectLocation><SubPath>/etc</SubPath></ProjectLocation></Task></Tasks>",
       false}};
  for (const auto& [content, readable] : cases) {
    EXPECT_EQ(static_cast<bool>(LoadXml("<Job>" + content + "</Job>")), readable) << content;
  }
  EXPECT_FALSE(LoadXml("<Other/>"));
}

// Feedback is found by the ID inside, so a copy of a job under another name would report as the
// original job.
TEST_F(JobFileTest, RefusesAFileThatHoldsAnotherJob) {
  EXPECT_TRUE(LoadXml("<Job><ID>a</ID></Job>", "a.work"));
  EXPECT_FALSE(LoadXml("<Job><ID>a</ID></Job>", "copy of a.work"));
  EXPECT_FALSE(LoadXml("<Job><ID>a</ID></Job>", "a.work.work"));
  EXPECT_THAT(log_.Text(), HasSubstr("holds another job:a"));
}

TEST_F(JobFileTest, SavesTheFirstVersionUncompressed) {
  // LoadXml has written the container even for version 1.0, so it is the version, not the form of
  // the file that was read, that decides how Save writes. The temporary job ends with this
  // statement and frees the lock for the loads below.
  ASSERT_TRUE(LoadXml("<Job><Version>1.0</Version><ID>old</ID></Job>")->Save());
  Tree tree;
  EXPECT_TRUE(loadPropertyTree(file_, tree, Storage::Enciphered));
  const auto job = Load(file_);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->GetID(), L"old");
}

TEST_F(JobFileTest, HoldsItsLockUntilItHasMoved) {
  const auto job = LoadXml("<Job><ID>a</ID></Job>");
  // Moving a job to where it already is succeeds, and a move that fails leaves the old file
  // locked.
  EXPECT_TRUE(job->Move(file_, LockType::FileLock));
  EXPECT_FALSE(job->Move(folder_ / "missing" / "a.work", LockType::FileLock));
  EXPECT_FALSE(IsFree(file_));

  ASSERT_FALSE(makeFolder(folder_ / "elsewhere"));
  const Path target = folder_ / "elsewhere" / "a.work";
  ASSERT_TRUE(job->Move(target, LockType::FileLock));
  EXPECT_TRUE(IsFree(file_));
  EXPECT_FALSE(pathExists(file_));
  EXPECT_TRUE(Load(target));
}

}  // namespace
}  // namespace quiltmere::job
