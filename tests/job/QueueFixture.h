#pragma once

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "job/FileJobTaskManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::job {

/// A task whose name is also its only property, "Name".
RefPtr<Task> makeTask(const std::string& name, TaskType type = TaskType::Production);
RefPtr<Job> makeJob(const std::vector<RefPtr<Task>>& tasks);

/// An empty queue and a project, with managers that never pause.
class QueueTest : public testing::Test {
 protected:
  static constexpr std::int32_t kPort = 7001;
  static constexpr std::int32_t kOtherPort = 7002;

  void SetUp() override;

  Path Root() const { return folder_ / "queue"; }
  Path Project() const { return folder_ / "project"; }
  RefPtr<FileJobTaskManager> Open(Connection::Properties settings = {}) const;
  RefPtr<Connection> Header(Connection::Properties settings = {}) const;

  /// Submits a job under exactly this ID; by default with one task.
  void Submit(const std::wstring& id, RefPtr<Job> job = nullptr,
              JobPriority priority = JobPriority::Medium);
  /// Writes the machine file of a runner on this computer.
  Path Announce(std::int32_t port) const;
  /// The claim, whose task is null when there was none.
  PoppedTask Pop(std::int32_t port = kPort, const std::vector<TaskType>& types = {});
  PoppedTask PopAndStart(std::int32_t port = kPort);
  bool End(const PoppedTask& pop, TaskResult result = TaskResult::Completed,
           const Job* subJob = nullptr);
  bool Cancel(const std::wstring& id);

  /// The folders, from the root, that hold a file of the job.
  std::vector<std::string> FoldersOf(const std::wstring& id) const;
  Path FeedbackOf(const std::wstring& id) const;
  Status StatusOf(const std::wstring& id);

  QueueTiming timing_ = {{}, QueueTiming().offlineThreshold, {}, {}, {}};
  test::TempFolder folder_;
  test::LogCapture log_;
  RefPtr<FileJobTaskManager> queue_;
};

}  // namespace quiltmere::job
