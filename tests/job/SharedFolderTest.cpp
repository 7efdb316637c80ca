#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/platform/FileSystem.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/Gzip.h"
#include "tests/job/QueueFixture.h"
#include "tests/support/Inflating.h"
#include "tests/support/PeakMemory.h"

namespace quiltmere::job {
namespace {

using SharedFolderTest = QueueTest;
using testing::HasSubstr;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Anyone who may write the queue may put a link where the queue keeps a file of its own. Neither
// the file that it points to nor the place a dangling one names may change, and no client may
// wait for it.
TEST_F(SharedFolderTest, RefusesWhatOthersPutInPlaceOfItsOwnFiles) {
  constexpr double kMostSeconds = 5;
  constexpr double kMostMegabytes = 200;
  const std::string outsideBytes = "weeks of survey work";
  const Path outside = folder_ / "outside" / "survey.txt";
  const Path notThere = folder_ / "outside" / "made by nobody";

  const auto jobFile = [&](const std::wstring& id) {
    return Root() / "计划" / "中" / concat(id, ".work");
  };
  const auto submit = [&](const std::wstring& id) {
    Submit(id);
    return true;
  };
  enum class Plant { LinkToOutside, DanglingLink, Pipe, SecondName };
  enum class When { AfterSubmitting, BeforeSubmitting };
  const struct {
    const char* name;
    std::function<Path(const std::wstring&)> place;
    Plant plant;
    std::function<bool(const std::wstring&)> act;
    When when = When::AfterSubmitting;
    bool succeeds = false;
  } cases[] = {
      {"job lock", [&](auto& id) { return withSuffix(jobFile(id), ".lock"); }, Plant::LinkToOutside,
       [&](auto& id) { return Cancel(id); }},
      {"job lock", [&](auto& id) { return withSuffix(jobFile(id), ".lock"); }, Plant::Pipe,
       [&](auto& id) { return Cancel(id); }},
      {"job lock", [&](auto& id) { return withSuffix(jobFile(id), ".lock"); }, Plant::SecondName,
       [&](auto& id) { return Cancel(id); }},
      {"job part file", [&](auto& id) { return withSuffix(jobFile(id), ".tmp"); },
       Plant::LinkToOutside, [&](auto& id) { return Cancel(id); }},
      {"job part file", [&](auto& id) { return withSuffix(jobFile(id), ".tmp"); },
       Plant::SecondName, [&](auto& id) { return Cancel(id); }},
      {"feedback part file", [&](auto& id) { return withSuffix(FeedbackOf(id), ".tmp"); },
       Plant::SecondName, [&](auto& id) { return Cancel(id); }, When::AfterSubmitting, true},
      // The job file keeps a copy of the feedback, which serves when the feedback file does not.
      // Without its marker, the feedback of the planned job is read.
      {"feedback lock", [&](auto& id) { return withSuffix(FeedbackOf(id), ".lock"); },
       Plant::DanglingLink,
       [&](auto& id) {
         removeFile(withSuffix(FeedbackOf(id), ".pending"));
         JobFeedbackRecord record;
         return Open()->GetJobFeedback(id, record);
       },
       When::AfterSubmitting, true},
      {"feedback part file", [&](auto& id) { return withSuffix(FeedbackOf(id), ".tmp"); },
       Plant::LinkToOutside, [&](auto& id) { return Cancel(id); }, When::AfterSubmitting, true},
      // Without its marker a planned job is only found more slowly.
      {"pending marker", [&](auto& id) { return withSuffix(FeedbackOf(id), ".pending"); },
       Plant::DanglingLink, submit, When::BeforeSubmitting, true},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring id = L"job" + std::to_wstring(++number);
    if (c.when == When::AfterSubmitting) Submit(id);
    test::writeBytes(outside, outsideBytes);
    const Path place = c.place(id);
    ASSERT_TRUE(createParentDirectories(place));
    removeFile(place);
    if (c.plant == Plant::Pipe) {
      ASSERT_EQ(mkfifo(place.c_str(), 0600), 0);
    } else if (c.plant == Plant::SecondName) {
      ASSERT_EQ(link(outside.c_str(), place.c_str()), 0);
    } else {
      const Path target = c.plant == Plant::LinkToOutside ? outside : notThere;
      ASSERT_EQ(symlink(target.c_str(), place.c_str()), 0);
    }
    log_.Take();

    const test::Cost cost = test::measure([&] { EXPECT_EQ(c.act(id), c.succeeds); });
    EXPECT_THAT(log_.Text(), HasSubstr("[ERROR]"));
    EXPECT_EQ(test::readBytes(outside), outsideBytes);
    EXPECT_FALSE(pathExists(notThere));
    EXPECT_LT(cost.seconds, kMostSeconds);
    EXPECT_LT(cost.peakMegabytes, kMostMegabytes);
    removeFile(place);
  }
}

// A folder of the queue replaced by a link would send job files and their locks wherever it leads:
// a queue where one is found is not opened, and a job is neither put there nor looked for there.
TEST_F(SharedFolderTest, RefusesItsOwnFoldersReplacedByLinks) {
  const Path outside = folder_ / "outside";
  const auto replaceByLink = [&](const Path& folder) {
    ASSERT_FALSE(removeAll(folder));
    ASSERT_EQ(symlink(outside.c_str(), folder.c_str()), 0);
  };
  ASSERT_TRUE(createDirectories(outside));
  Submit(L"planned");

  for (const char* folder : {"取消", "计划"}) {
    SCOPED_TRACE(folder);
    const Path place = Root() / folder;
    const Path aside = withSuffix(place, ".aside");
    ASSERT_FALSE(renamePath(place, aside));
    replaceByLink(place);
    log_.Take();
    EXPECT_FALSE(Cancel(L"planned"));
    EXPECT_FALSE(Open());
    EXPECT_THAT(log_.Text(), HasSubstr("queue folder is a link:"));
    EXPECT_TRUE(test::namesIn(outside).empty());
    ASSERT_FALSE(removeFile(place));
    ASSERT_FALSE(renamePath(aside, place));
  }
  EXPECT_TRUE(Cancel(L"planned")) << log_.Text();
}

// A runner and a client keep their queue open for hours. A folder of it that is replaced by a link
// meanwhile, here to the same folder of another queue on the share, neither hands out nor lists the
// jobs where it leads, and those jobs stay where they are, with the runners they had.
TEST_F(SharedFolderTest, TakesNoJobThroughAFolderReplacedByALinkAfterOpening) {
  const Path theirRoot = folder_ / "their queue";
  const RefPtr<Connection> theirs = Connection::Create({{L"JobQueueDir", toWide(theirRoot)}});
  const RefPtr<FileJobTaskManager> theirQueue = FileJobTaskManager::Create(theirs.get(), timing_);
  ASSERT_TRUE(theirQueue);
  std::wstring id;
  for (const wchar_t* name : {L"planned", L"running"}) {
    ASSERT_TRUE(theirQueue->SubmitJob(Header({{L"KeepJobID", L""}}).get(), name,
                                      makeJob({makeTask("only")}).get(), JobPriority::Medium, id));
  }
  PoppedTask running;
  running.jobId = L"running";
  ASSERT_TRUE(theirQueue->PopTask(running, {}, kOtherPort));
  ASSERT_TRUE(theirQueue->StartTask(running.jobId, running.taskId, L"", {}));

  const auto runPortOf = [&](const wchar_t* job) {
    const RefPtr<Job> loaded = theirQueue->GetJob(job, kAnyStatus);
    return loaded ? loaded->GetTasks().begin()->second->GetRunInfo().runPort : -1;
  };
  const struct {
    const char* folder;
    const wchar_t* job;
    std::int32_t runPort;
  } cases[] = {{"计划/中", L"planned", kDefaultRunnerPort}, {"运行", L"running", kOtherPort}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const Path place = Root() / c.folder;
    const Path aside = withSuffix(place, ".aside");
    ASSERT_FALSE(renamePath(place, aside));
    ASSERT_EQ(symlink((theirRoot / c.folder).c_str(), place.c_str()), 0);
    const std::vector<std::string> before = test::namesIn(theirRoot / c.folder);
    log_.Take();

    EXPECT_FALSE(Pop().task);
    std::map<std::wstring, Status> listed;
    EXPECT_FALSE(queue_->GetJobIds(listed, kAnyStatus));
    EXPECT_EQ(listed.count(c.job), 0U);
    EXPECT_THAT(log_.Text(), HasSubstr("queue folder is a link:"));
    EXPECT_EQ(test::namesIn(theirRoot / c.folder), before);
    EXPECT_EQ(runPortOf(c.job), c.runPort);

    ASSERT_FALSE(removeFile(place));
    ASSERT_FALSE(renamePath(aside, place));
  }
}

// The project's job folder is as open to others as the queue: a link planted in its place, or
// above it, must not receive the feedback and property files of a submission or a cancellation.
TEST_F(SharedFolderTest, RefusesAProjectJobFolderReplacedByALink) {
  const Path outside = folder_ / "outside";
  ASSERT_TRUE(createDirectories(outside));
  Submit(L"planned");
  const Path jobFolder = Project() / "Project/Intermediate/Job/Block 1";
  for (const Path& place : {jobFolder, jobFolder.parent_path(), Project() / "Project"}) {
    SCOPED_TRACE(place.string());
    const Path aside = withSuffix(place, ".aside");
    ASSERT_FALSE(renamePath(place, aside));
    ASSERT_EQ(symlink(outside.c_str(), place.c_str()), 0);
    log_.Take();
    std::wstring id;
    EXPECT_FALSE(queue_->SubmitJob(Header().get(), L"new", makeJob({makeTask("t")}).get(),
                                   JobPriority::High, id));
    EXPECT_FALSE(Cancel(L"planned"));
    EXPECT_THAT(log_.Text(), HasSubstr("job folder is a link:"));
    EXPECT_TRUE(test::namesIn(outside).empty());
    ASSERT_FALSE(removeFile(place));
    ASSERT_FALSE(renamePath(aside, place));
  }
  EXPECT_EQ(StatusOf(L"planned"), kPlanned);
  EXPECT_TRUE(Cancel(L"planned")) << log_.Text();
}

// A file of 4 MB that inflates to 4 GiB is dropped into the queue, alone or behind a sound member:
// runners and clients that read it stop at the ceiling. A real job that passes a ceiling set low is
// refused the same way.
TEST_F(SharedFolderTest, RefusesAJobFileThatInflatesBeyondTheCeiling) {
  constexpr double kMostSeconds = 10;
  constexpr double kMostMegabytes = 300;
  const Path planned = Root() / "计划" / "中";
  const std::string start = "<?xml version=\"1.0\"?><Job><Version>2.0</Version><ID>bomb</ID>";
  const std::string sound = gzipCompress(start + "<Tasks/></Job>");
  const char* const inflatesBeyond = "job file inflates beyond 268435456 bytes";
  std::string elements = start + "<Tasks>";
  while (elements.size() < 64 * kMiB) elements += "<a/>";
  const struct {
    const char* name;
    std::string gzip;
    const char* line;
  } cases[] = {
      {"one member", test::gzipWithBlanks(start + "<Tasks>", 4096), inflatesBeyond},
      {"a sound member, then a large one", sound + test::gzipWithBlanks("", 4096), inflatesBeyond},
      {"a sound member, then many", sound + sound + test::gzipWithBlanks("", 4096) + sound,
       inflatesBeyond},
      // Within the ceiling, but its tree would cost gigabytes.
      {"many elements", gzipCompress(elements + "</Tasks></Job>"),
       "builds more than 2000000 nodes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bomb = Job::ZippedFileAround(c.gzip, Storage::Enciphered).value();
    ASSERT_LT(bomb.size(), 5 * kMiB);
    test::writeBytes(planned / "bomb.work", bomb);
    log_.Take();

    const test::Cost popCost = test::measure([&] { EXPECT_FALSE(Pop().task); });
    const test::Cost cancelCost = test::measure([&] { EXPECT_FALSE(Cancel(L"bomb")); });
    EXPECT_THAT(log_.Text(), HasSubstr(c.line));
    for (const auto& cost : {popCost, cancelCost}) {
      EXPECT_LT(cost.seconds, kMostSeconds);
      EXPECT_LT(cost.peakMegabytes, kMostMegabytes);
    }
    // The runner put the file among the failed jobs, where the next case's would not go.
    EXPECT_TRUE(isFile(Root() / "失败" / "bomb.work"));
    for (const Path& folder : {planned, Root() / "失败"}) removeFile(folder / "bomb.work");
  }

  Submit(L"real", makeJob({makeTask(std::string(3 * kMiB, 'x'))}));
  setenv("QUILTMERE_JOB_FILE_LIMIT_MB", "2", 1);
  EXPECT_FALSE(RefPtr<Job>(queue_->GetJob(L"real", kPlanned)));
  EXPECT_THAT(log_.Text(), HasSubstr("job file inflates beyond 2097152 bytes"));
  unsetenv("QUILTMERE_JOB_FILE_LIMIT_MB");
  EXPECT_TRUE(RefPtr<Job>(queue_->GetJob(L"real", kPlanned))) << log_.Text();
}

// Files of the queue that are read whole are made huge by anyone who writes the queue: a sparse
// GiB costs a client nothing on the disk, and must cost it no more to read.
TEST_F(SharedFolderTest, ReadsHugePlantedFilesWithinTheCeilings) {
  constexpr double kMostSeconds = 5;
  constexpr double kMostMegabytes = 100;
  constexpr off_t kHuge = off_t{1} << 30;
  const auto makeHuge = [&](const Path& file) {
    ASSERT_TRUE(createParentDirectories(file));
    test::writeBytes(file, "");
    ASSERT_EQ(truncate(file.c_str(), kHuge), 0);
  };
  Submit(L"followed");
  ASSERT_TRUE(Cancel(L"followed"));

  const struct {
    const char* name;
    Path file;
    std::function<void()> act;
    const char* line;
  } cases[] = {
      {"job file without the container's marker", Root() / "计划" / "中" / "huge.work",
       [&] {
         EXPECT_FALSE(Pop().task);
         EXPECT_FALSE(Cancel(L"huge"));
       },
       "job file is larger than 268435456 bytes"},
      {"feedback file", FeedbackOf(L"followed"),
       [&] {
         JobFeedbackRecord record;
         EXPECT_FALSE(queue_->GetJobFeedback(L"followed", record));
       },
       "feedback file is larger than 268435456 bytes"},
      // The queue's settings name no lock type then, which means file locks.
      {"the queue's settings", Root() / "configure",
       [&] { EXPECT_EQ(Open()->GetLockType(), LockType::FileLock); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeHuge(c.file);
    log_.Take();
    const test::Cost cost = test::measure(c.act);
    if (c.line) {
      EXPECT_THAT(log_.Text(), HasSubstr(c.line));
    }
    EXPECT_LT(cost.seconds, kMostSeconds);
    EXPECT_LT(cost.peakMegabytes, kMostMegabytes);
    removeFile(c.file);
  }
}

}  // namespace
}  // namespace quiltmere::job
