#pragma once

#include <atomic>
#include <vector>

#include "job/FileJobTaskManager.h"
#include "sdk/production/ProductionScope.h"

namespace quiltmere::production {

/// Where the jobs of the tile find their project and keep their feedback.
job::ProjectLocation jobLocationOf(const ProductionScope& scope, const master::Tile& tile);

/// The jobs of some tiles, which the block on disk learns before the queue gets them: a job that
/// went out and that the project does not know could neither be followed nor kept from being sent
/// again, and an engine may have taken it by the time the block fails to save.
class TileJobs {
 public:
  TileJobs(const job::FileJobTaskManager& queue, const ProductionScope& scope)
      : queue_(queue), scope_(scope) {}

  /// Chooses the ID of the tile's job, which no job in the queue has, and gives it to the tile,
  /// which is then no longer completed. `kind` begins the ID. Gives the job's index.
  std::size_t Add(master::Tile& tile, const std::wstring& kind, const std::wstring& name);
  /// Saves the block with the tiles' jobs. On failure, the tiles get back what they had.
  bool Record();
  /// Hands the job to the queue under its ID, or under a later one when another job has taken it;
  /// the tile then gets that ID. Threads may send different jobs, each through a queue manager of
  /// their own.
  bool Send(std::size_t index, job::FileJobTaskManager& queue, const job::Job& job);
  /// Saves the block again when a job went out under another ID than the one it was saved with.
  void RecordMoved();
  /// Gives the tiles whose jobs did not go out what they had, and saves the block again, with the
  /// IDs under which the others went out.
  void TakeBackUnsent();

 private:
  /// What a tile knew of its jobs before.
  struct Before {
    boost::optional<std::wstring> jobId;
    boost::optional<std::wstring> originalJobId;
    boost::optional<std::wstring> feedbackFile;
    bool completed;
    int refAffected;
  };

  struct Entry {
    master::Tile* tile;
    std::wstring kind;
    std::wstring name;
    /// The second of the ID that was chosen first.
    Time time;
    std::wstring id;
    Before before;
    bool sent = false;
  };

  /// Gives the tile the job of this ID.
  void Give(Entry& entry, const std::wstring& id) const;
  static void Restore(Entry& entry);

  const job::FileJobTaskManager& queue_;
  const ProductionScope& scope_;
  std::vector<Entry> entries_;
  /// Whether a job went out under another ID than the one the block was saved with.
  std::atomic<bool> moved_{false};
};

}  // namespace quiltmere::production
