#pragma once

#include <functional>
#include <string>

#include "job/IJobManager.h"

namespace quiltmere::engine {

/// What became of a task: completed, or failed for the reason in `message`.
struct Outcome {
  static Outcome Completed() { return {true, {}}; }
  static Outcome Failed(std::wstring reason) { return {false, std::move(reason)}; }

  bool completed = false;
  std::wstring message;
};

/// Why an orthophoto or a surface model fails.
inline constexpr wchar_t kNoRasters[] = L"this engine makes no orthophotos or surface models";

/// Tells the queue how far the task has come, in percent.
using Progress = std::function<void(float)>;

/// Hands the block back as it was given: the poses stay, and the control points are put where the
/// rays of their measurements meet. Nothing is adjusted.
Outcome runAerotriangulation(const job::PoppedTask& pop);

/// Makes a textured surface over the tile's box from the block's tie points, and writes it in the
/// production's format, in the place where the production's index expects it.
Outcome runTile(const job::PoppedTask& pop, const Progress& progress);

}  // namespace quiltmere::engine
