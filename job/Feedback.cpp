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

bool readTree(const Tree& node, TaskFeedback& feedback) {
  feedback.status = kNoStatus;
  readPtreeValue(node, "Percent", feedback.percent);
  readPtreeValue(node, "Status", feedback.status);
  return true;
}

void writeTree(Tree& node, const TaskFeedback& feedback) {
  writePtreeValue(node, "Percent", feedback.percent);
  writePtreeValue(node, "Status", feedback.status);
}

bool readTree(const Tree& node, JobFeedbackRecord& record) {
  record.status = kNoStatus;
  readPtreeValue(node, "Percent", record.percent);
  readPtreeValue(node, "Status", record.status);
  readPtreeValue(node, "Message", record.message);
  readPtreeValue(node, "Property", record.property);
  record.taskFeedbacks = readTaskFeedbacks(node);
  readPtreeValue(node, "RunHost", record.runHost);
  readPtreeValue(node, "LastUpdateTime", record.lastUpdateTime);
  return true;
}

void writeTree(Tree& node, const JobFeedbackRecord& record) {
  writePtreeValue(node, "Percent", record.percent);
  writePtreeValue(node, "Status", record.status);
  writePtreeValue(node, "Message", record.message);
  if (!record.property.empty()) writePtreeValue(node, "Property", record.property);
  writeTaskFeedbacks(node, record.taskFeedbacks);
  writePtreeValue(node, "RunHost", record.runHost);
  writePtreeValue(node, "LastUpdateTime", record.lastUpdateTime);
}

}  // namespace quiltmere::job
