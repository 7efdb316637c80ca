#pragma once

#include <mutex>
#include <vector>

#include "master/photo/CameraModel.h"
#include "master/photo/CustomCameraDatabase.h"

namespace quiltmere::master {

/// The known cameras: the user's own and those that were installed. Neither file is ever written.
/// Safe for any number of threads.
class CameraDatabase {
 public:
  /// The process's database, whose system file is "cameras/CameraDB.bin" beside the executable.
  /// Each call tries to load it, until that has succeeded once. Never null.
  static CameraDatabase* Instance();

  /// Holds no cameras until `Load`.
  explicit CameraDatabase(Path systemFile) : systemFile_(std::move(systemFile)) {}

  /// False, with an ERROR line, when the system file cannot be read; the user's cameras are there
  /// all the same.
  bool Load();

  /// Sets `match` to the entry of the query's maker and model with the best score. An entry that
  /// scores less than one with nothing but a maker and a model is never taken. Among equals the
  /// user's first entry wins, else the system's last. False leaves `match` as it was.
  bool Find(const CameraMatchQuery& query, boost::optional<CameraModel>& match) const;

 private:
  friend bool readSystemCameraDatabase(const Tree& node, CameraDatabase& database);

  bool IsLoaded() const;

  const Path systemFile_;
  mutable std::mutex mutex_;
  std::vector<CameraModel> models_;
  CustomCameraDatabase custom_;
  bool loaded_ = false;
};

/// Appends the node's entries, without taking the database's lock. Always true.
bool readSystemCameraDatabase(const Tree& node, CameraDatabase& database);

}  // namespace quiltmere::master
