/*
 * Joins the user's cameras and the installed ones in one list and picks the entry that best fits a
 * query. `Load` puts the user's entries first, reversed, and the system's after them in file
 * order; `Find` relies on that order to settle ties. One mutex guards the list and the loaded
 * flag.
 */
#include "master/photo/CameraDatabase.h"

#include "foundation/platform/Host.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/Log.h"

namespace quiltmere::master {

// Two threads may both find the database not loaded and load it in turn. `Load` starts by clearing
// the list, so no entry is doubled.
CameraDatabase* CameraDatabase::Instance() {
  static CameraDatabase database(getModuleDirectory() / "cameras" / "CameraDB.bin");
  if (!database.IsLoaded()) database.Load();
  return &database;
}

bool CameraDatabase::IsLoaded() const {
  const std::lock_guard lock(mutex_);
  return loaded_;
}

bool CameraDatabase::Load() {
  const std::lock_guard lock(mutex_);
  models_.clear();
  custom_.Load();
  // Backwards, since of two equal entries `Find` takes the later.
  const auto& entries = custom_.GetEntries();
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    models_.push_back(entry->ToCameraModel());
  }

  Tree document;
  if (!loadPropertyTree(systemFile_, document, Storage::Enciphered)) {
    return failToClog("Load System CameraDatabase Failed");
  }
  const Tree* root = findChild(document, "SystemCameraDatabase");
  if (!root) return failToClog("Parse System CameraDatabase File Failed");
  // Runs with the mutex held. The reader must not lock it again, since a `std::mutex` cannot be
  // locked twice by one thread.
  readSystemCameraDatabase(*root, *this);
  loaded_ = true;
  return true;
}

bool CameraDatabase::Find(const CameraMatchQuery& query,
                          boost::optional<CameraModel>& match) const {
  if (!query.maker && !query.model) return false;
  CameraModel namesOnly;
  namesOnly.maker = query.maker;
  namesOnly.model = query.model;
  // The score to reach depends on the query: with a size and both focal lengths it is 24, for
  // maker and model alone. Without those three it is 31, since absent members agree.
  int bestScore = query.Score(namesOnly);

  const std::lock_guard lock(mutex_);
  const CameraModel* best = nullptr;
  for (const CameraModel& camera : models_) {
    const int score = query.Score(camera);
    const bool yieldsToCustom = best && best->dbType == CameraModel::DBType::Custom &&
                                camera.dbType == CameraModel::DBType::System;
    if (score < bestScore || (score == bestScore && yieldsToCustom)) continue;
    best = &camera;
    bestScore = score;
  }
  // `best` points into the list, so the copy is made while the lock is still held.
  if (best) match = *best;
  return best != nullptr;
}

bool readSystemCameraDatabase(const Tree& node, CameraDatabase& database) {
  for (const auto& [name, child] : node) {
    if (name != "CameraModel") continue;
    CameraModel& camera = database.models_.emplace_back();
    readCameraModel(child, camera);
    camera.maker = camera.maker.map(toUpperAscii);
    camera.model = camera.model.map(toUpperAscii);
  }
  return true;
}

}  // namespace quiltmere::master
