#pragma once

#include <functional>
#include <string>

#include "job/IJobManager.h"

namespace quiltmere::engine {

/// What became of a task: completed, failed for the reason in `message`, or stopped, because the
/// queue no longer has it run by this engine.
struct Outcome {
  static Outcome Completed() { return {true, false, {}}; }
  static Outcome Failed(std::wstring reason) { return {false, false, std::move(reason)}; }
  static Outcome Stopped() { return {false, true, {}}; }

  bool completed = false;
  bool stopped = false;
  std::wstring message;
};

/// Why an orthophoto or a surface model fails.
inline constexpr wchar_t kNoRasters[] = L"this engine makes no orthophotos or surface models";

/// Tells the queue how far the task has come, in percent. False when the task is to stop: it was
/// cancelled, or handed to another engine while this one was thought offline.
using Progress = std::function<bool(float)>;
/// Whether the engine still runs the task, asked before each write of results: after a laptop was
/// closed, another engine may have made them since.
using Held = std::function<bool()>;

/// Hands the block back as it was given: the poses stay, and the control points are put where the
/// rays of their measurements meet. Nothing is adjusted.
Outcome runAerotriangulation(const job::PoppedTask& pop, const Held& held);

/// Makes a textured surface over the tile's box from the block's tie points, and writes it in the
/// production's format, in the place where the production's index expects it.
Outcome runTile(const job::PoppedTask& pop, const Progress& progress, const Held& held);

}  // namespace quiltmere::engine
