#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "foundation/text/TreeTime.h"
#include "job/Status.h"

namespace quiltmere::job {

/// What comes with a change of status or progress. An empty one changes nothing.
struct FeedbackUpdate {
  /// Replaces the feedback's properties, when it has children.
  Tree property;
  /// Replaces the feedback's message, when it is not empty.
  std::wstring message;
  /// The caller's own: the queue reads neither.
  Time time;
  std::int32_t value = 0;
};

struct TaskFeedback {
  float percent = 0;
  Status status = kNoStatus;
};

/// What a client can learn of a job without opening it.
struct JobFeedbackRecord {
  /// Sets the message, as said by this computer now.
  void SetMessage(const std::wstring& text);
  void Apply(const FeedbackUpdate& update);
  /// Forgets the status, progress and properties. The last message stays.
  void Reset();

  Status status = kNoStatus;
  std::wstring message;
  /// The file that the record was read from. It is not stored.
  Path feedbackPath;
  float percent = 0;
  /// By task ID.
  std::map<std::string, TaskFeedback> taskFeedbacks;
  Tree property;
  std::wstring runHost;
  /// UTC.
  boost::optional<Time> lastUpdateTime;
};

bool readTree(const Tree& node, TaskFeedback& feedback);
void writeTree(Tree& node, const TaskFeedback& feedback);

bool readTree(const Tree& node, JobFeedbackRecord& record);
void writeTree(Tree& node, const JobFeedbackRecord& record);

}  // namespace quiltmere::job
