#include "job/Feedback.h"

#include <vector>

#include "foundation/platform/Host.h"
#include "foundation/text/TreeFields.h"

namespace quiltmere::job {
namespace {

using TaskFeedbacks = std::map<std::string, TaskFeedback>;

TaskFeedbacks readTaskFeedbacks(const Tree& node) {
  std::vector<Tree> entries;
  FieldReader(node).List("TaskFeedbacks", "TaskFeedback", entries);
  TaskFeedbacks feedbacks;
  for (const Tree& entry : entries) {
    std::string taskId;
    TaskFeedback feedback;
    readPtreeValue(entry, "Key", taskId);
    readPtreeValue(entry, "Value", feedback);
    feedbacks.emplace(taskId, feedback);
  }
  return feedbacks;
}

void writeTaskFeedbacks(Tree& node, const TaskFeedbacks& feedbacks) {
  for (const auto& [taskId, feedback] : feedbacks) {
    Tree& entry = addChild(node, "TaskFeedbacks.TaskFeedback");
    writePtreeValue(entry, "Key", taskId);
    writePtreeValue(entry, "Value", feedback);
  }
}

/// The children of "Property", which is written only when there are some.
struct PropertyForm {
  void Read(const Tree& node, Tree& property) const { readPtreeValue(node, "Property", property); }
  void Write(Tree& node, const Tree& property) const {
    if (!property.empty()) writePtreeValue(node, "Property", property);
  }
};

/// "TaskFeedbacks", in the order of the task IDs.
struct TaskFeedbacksForm {
  void Read(const Tree& node, TaskFeedbacks& feedbacks) const {
    feedbacks = readTaskFeedbacks(node);
  }
  void Write(Tree& node, const TaskFeedbacks& feedbacks) const {
    writeTaskFeedbacks(node, feedbacks);
  }
};

template <class Fields, class Self>
void listTaskFields(Fields fields, Self& feedback) {
  fields("Percent", feedback.percent);
  fields("Status", feedback.status);
}

template <class Fields, class Self>
void listRecordFields(Fields fields, Self& record) {
  fields("Percent", record.percent);
  fields("Status", record.status);
  fields("Message", record.message);
  fields.Spread(PropertyForm(), record.property);
  fields.Spread(TaskFeedbacksForm(), record.taskFeedbacks);
  fields("RunHost", record.runHost);
  fields("LastUpdateTime", record.lastUpdateTime);
}

}  // namespace

void JobFeedbackRecord::SetMessage(const std::wstring& text) {
  message = text;
  runHost = utf8ToWide(getLocalHostName());
  lastUpdateTime = utcNow();
}

void JobFeedbackRecord::Apply(const FeedbackUpdate& update) {
  if (!update.message.empty()) SetMessage(update.message);
  if (!update.property.empty()) property = update.property;
}

void JobFeedbackRecord::Reset() {
  status = kNoStatus;
  percent = 0;
  property.clear();
}

// A status that is missing or no number reads as none.

bool readTree(const Tree& node, TaskFeedback& feedback) {
  feedback.status = kNoStatus;
  listTaskFields(FieldReader(node), feedback);
  return true;
}

void writeTree(Tree& node, const TaskFeedback& feedback) {
  listTaskFields(FieldWriter(node), feedback);
}

bool readTree(const Tree& node, JobFeedbackRecord& record) {
  record.status = kNoStatus;
  listRecordFields(FieldReader(node), record);
  return true;
}

void writeTree(Tree& node, const JobFeedbackRecord& record) {
  listRecordFields(FieldWriter(node), record);
}

}  // namespace quiltmere::job
