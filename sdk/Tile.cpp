#include "master/reconstruction/Tile.h"

#include <quiltmereSDK/Tile.h>

#include "sdk/HandleAccess.h"

namespace quiltmereSDK {
namespace {

constexpr std::pair<Tile::TileResetMode, const char*> kResetModeNames[] = {
    {Tile::TileResetMode::Normal, "Normal"}, {Tile::TileResetMode::DeepClear, "DeepClear"}};

}  // namespace

const std::wstring& Tile::GetName() const { return model()->GetName(); }
BoundingBox3D Tile::GetTileBoundingBox() const { return model()->tileBox; }
BoundingBox3D Tile::GetTileOverlapBoundingBox() const { return model()->overlapBox; }

bool Tile::IsSelectedToSubmit() { return model()->selectedToSubmit; }
void Tile::SetSelectedToSubmit(bool selected) { model()->selectedToSubmit = selected; }
JobPriority Tile::GetJobPriority() { return model()->jobPriority; }
void Tile::SetJobPriority(JobPriority priority) { model()->jobPriority = priority; }

Tile::TileResetMode Tile::GetResetMode() {
  for (const auto& [mode, name] : kResetModeNames) {
    if (model()->resetMode && *model()->resetMode == name) return mode;
  }
  return TileResetMode::None;
}

void Tile::SetResetMode(TileResetMode mode) {
  model()->resetMode.reset();
  for (const auto& [known, name] : kResetModeNames) {
    if (known == mode) model()->resetMode = name;
  }
}

boost::optional<std::wstring> Tile::GetJobId() const {
  return guarded([&] { return model()->GetJobId(); });
}

boost::optional<std::wstring> Tile::GetJobSubmitDateTime() const {
  return guarded([&] { return model()->jobSubmitDateTime; });
}

boost::optional<boost::filesystem::path> Tile::GetJobFeedbackPath() const {
  return guarded([&] { return boost::make_optional(model()->GetJobFeedbackPath()); });
}

bool Tile::IsCompleted() const { return model()->completed; }
void Tile::SetCompleted(bool completed) { model()->completed = completed; }
const std::wstring& Tile::GetRunHost() const { return model()->runHost; }
const std::wstring& Tile::GetLastUpdateTime() const { return model()->lastUpdateTime; }

void Tile::SetRunHost(const std::wstring& host) {
  guarded([&] { model()->runHost = host; });
}

void Tile::SetLastUpdateTime(const std::wstring& time) {
  guarded([&] { model()->lastUpdateTime = time; });
}

}  // namespace quiltmereSDK
