#pragma once

#include <cstdint>

namespace quiltmereSDK {

/// Where a job stands in the queue.
///
/// Each value is one bit. Where a call selects jobs by status, several may be joined with `|`.
enum class JobStatus : std::int32_t {
  /// There is no job, or its status could not be read.
  Unknown = 0,
  /// Waits for an engine.
  Planned = 1,
  /// An engine has begun it.
  Running = 2,
  /// A client has withdrawn it.
  Cancelled = 4,
  /// Of a task only: all that it depends on is completed.
  Ready = 8,
  /// Of a task only: it does no work, and completes as soon as it is ready.
  Marker = 16,
  /// Every task is completed.
  Completed = 32,
  /// A task has failed.
  Failed = 64,
};

/// Selects the jobs that have either status.
constexpr JobStatus operator|(JobStatus a, JobStatus b) {
  return static_cast<JobStatus>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

}  // namespace quiltmereSDK
