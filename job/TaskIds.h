#pragma once

#include <set>
#include <string>
#include <string_view>

namespace quiltmere::job {

using TaskIds = std::set<std::string>;

// Placeholders for `Job::AddDependency`. They stand for tasks of the job that the new tasks will
// join, as seen from the task under which they are added.

/// The tasks that the parent waits for.
inline constexpr char kParentDependenciesId[] = "00000000-0000-0000-0000-000000001000";
/// The parent itself.
inline constexpr char kParentTaskId[] = "00000000-0000-0000-0000-000000001100";
/// The tasks that wait for the parent.
inline constexpr char kParentDependentsId[] = "00000000-0000-0000-0000-000000001010";

/// The parent of a new job's tasks. It names no task, so placeholders stand for nothing under it.
inline constexpr const char* kSubmissionParentId = kParentDependentsId;

/// Whether the ID lies outside the range that is kept for placeholders.
constexpr bool isRegularTaskId(std::string_view id) {
  constexpr std::string_view kReservedPrefix = "00000000-0000-0000-0000-000000";
  return id.substr(0, kReservedPrefix.size()) != kReservedPrefix;
}

}  // namespace quiltmere::job
