#pragma once

#include <string>

#include <quiltmereSDK/JobStatus.h>

namespace quiltmereSDK {

/// Where the job of one tile stands.
struct TileJobRunningInfo {
  /// What the job's feedback reports.
  JobStatus Status = JobStatus::Unknown;
  /// The name of the tile.
  std::wstring TileName;
  /// The engine's last message.
  std::wstring Message;
  /// The computer that runs or ran the job.
  std::wstring RunHost;
  /// When the feedback last changed, in local time, as in "2026-Mar-07 14:05:00"; may be empty.
  std::wstring LastUpdateTime;
  /// The job's progress, from 0 to 100.
  double Percent = 0;
};

}  // namespace quiltmereSDK
