#pragma once

#include <cstdint>

#include <quiltmereSDK/JobPriority.h>
#include <quiltmereSDK/JobStatus.h>
#include <quiltmereSDK/TaskType.h>

namespace quiltmere::job {

using quiltmereSDK::JobPriority;
using quiltmereSDK::JobStatus;
using quiltmereSDK::TaskType;

/// A set of `JobStatus` bits. A task gathers bits as it goes, a job holds one at a time, and a
/// query takes those of the folders that it may look in.
using Status = std::int32_t;

constexpr Status kNoStatus = static_cast<Status>(JobStatus::Unknown);
constexpr Status kPlanned = static_cast<Status>(JobStatus::Planned);
constexpr Status kRunning = static_cast<Status>(JobStatus::Running);
constexpr Status kCancelled = static_cast<Status>(JobStatus::Cancelled);
constexpr Status kReady = static_cast<Status>(JobStatus::Ready);
constexpr Status kMarker = static_cast<Status>(JobStatus::Marker);
constexpr Status kCompleted = static_cast<Status>(JobStatus::Completed);
constexpr Status kFailed = static_cast<Status>(JobStatus::Failed);

/// The mask that finds a job wherever it is.
constexpr Status kAnyStatus = kPlanned | kRunning | kCancelled | kMarker | kCompleted | kFailed;

}  // namespace quiltmere::job
