/*
 * Gives the queue tests their building blocks: tasks and jobs in memory, a queue opened in a
 * temporary folder, and short calls that claim, start, end and cancel. Submit files a job under a
 * known ID, and the lookups at the end find its files by that ID.
 */
#include "tests/job/QueueFixture.h"

#include "foundation/Identity.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/FileUtilities.h"
#include "job/FeedbackFile.h"

namespace quiltmere::job {

RefPtr<Task> makeTask(const std::string& name, TaskType type) {
  // The property travels with the task, so a runner in another process can read the name from it.
  Tree property;
  property.put("Name", name);
  RefPtr<Task> task = Task::Create(property, type);
  task->SetName(utf8ToWide(name));
  return task;
}

RefPtr<Job> makeJob(const std::vector<RefPtr<Task>>& tasks) {
  RefPtr<Job> job = Job::Create();
  for (const auto& task : tasks) job->AddTask(task.get());
  return job;
}

void QueueTest::SetUp() {
  queue_ = Open();
  ASSERT_TRUE(queue_) << log_.Text();
}

RefPtr<FileJobTaskManager> QueueTest::Open(Connection::Properties settings) const {
  settings.emplace(L"JobQueueDir", toWide(Root()));
  const RefPtr<Connection> connection = Connection::Create(settings);
  return FileJobTaskManager::Create(connection.get(), timing_);
}

RefPtr<Connection> QueueTest::Header(Connection::Properties settings) const {
  settings.insert({{L"Server", toWide(Project())}, {L"Description", L"AT"}, {L"Item", L"Block 1"}});
  return Connection::Create(settings);
}

void QueueTest::Submit(const std::wstring& id, RefPtr<Job> job, JobPriority priority) {
  if (!job) job = makeJob({makeTask("only")});
  std::wstring given;
  // Folders and feedback are looked up by ID, so the queue must hand back the one it was given. A
  // failed ASSERT leaves this helper but not the test that called it.
  ASSERT_TRUE(
      queue_->SubmitJob(Header({{L"KeepJobID", L""}}).get(), id, job.get(), priority, given))
      << log_.Text();
  ASSERT_EQ(given, id);
}

Path QueueTest::Announce(std::int32_t port) const {
  // For port 7001 the name ends in _7001.bin; the part before that is the same for all runners on
  // this computer.
  Path file =
      Root() / "节点机" / concat(getMachineID(), '-', getLocalHostName(), '_', port, ".bin");
  test::writeBytes(file, "");
  return file;
}

PoppedTask QueueTest::Pop(std::int32_t port, const std::vector<TaskType>& types) {
  PoppedTask pop;
  const bool claimed = queue_->PopTask(pop, types, port);
  EXPECT_EQ(claimed, static_cast<bool>(pop.task));
  return pop;
}

PoppedTask QueueTest::PopAndStart(std::int32_t port) {
  PoppedTask pop = Pop(port);
  // StartTask is called even when nothing was claimed, so use this where a task is sure to be
  // ready.
  EXPECT_TRUE(queue_->StartTask(pop.jobId, pop.taskId, L"run.log", {})) << log_.Text();
  return pop;
}

bool QueueTest::End(const PoppedTask& pop, TaskResult result, const Job* subJob) {
  return queue_->EndTask(pop.jobId, pop.taskId, result, {}, 100, subJob, false, 1);
}

bool QueueTest::Cancel(const std::wstring& id) {
  return queue_->ChangeJobStatus(id, kCancelled, {}, kPlanned | kRunning);
}

std::vector<std::string> QueueTest::FoldersOf(const std::wstring& id) const {
  std::vector<std::string> folders;
  // The result keeps this order. A job found in two folders gives two entries, so expecting
  // exactly one also shows that no second copy was left behind.
  for (const char* folder : {"计划/低", "计划/中", "计划/高", "运行", "取消", "完成", "失败"}) {
    if (pathExists(Root() / folder / concat(id, ".work"))) folders.emplace_back(folder);
  }
  return folders;
}

Path QueueTest::FeedbackOf(const std::wstring& id) const {
  // Must name the same project and item as Header, or the path leads to no submitted job.
  return FeedbackFilePath(id, {Project(), "Block 1"});
}

Status QueueTest::StatusOf(const std::wstring& id) {
  JobFeedbackRecord record;
  EXPECT_TRUE(queue_->GetJobFeedbackByPath(FeedbackOf(id), record));
  return record.status;
}

}  // namespace quiltmere::job
