/*
 * Ties the tiles of a submission to their jobs, in memory, in the saved block and in the queue.
 * Add is called for each tile first, then Record saves the block, and only then may Send hand out
 * jobs. Afterwards RecordMoved completes a submission that went well, or TakeBackUnsent one that
 * broke off. Each entry keeps what its tile had before, so that Restore can undo Give.
 */
#include "sdk/production/TileJob.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "foundation/text/Log.h"
#include "job/FeedbackFile.h"
#include "job/JobId.h"

namespace quiltmere::production {

job::ProjectLocation jobLocationOf(const ProductionScope& scope, const master::Tile& tile) {
  // The folders of the block and the reconstruction, which keep their names through renames.
  const std::wstring item = scope.block.GetFolderName() + L"/" +
                            scope.reconstruction.GetFolderName() + L"/" + tile.GetName();
  return {toPath(toWide(scope.project.GetProjectDir())), toPath(item)};
}

std::size_t TileJobs::Add(master::Tile& tile, const std::wstring& kind, const std::wstring& name) {
  Time time = utcNow();
  std::wstring id = job::makeJobId(kind, name, time);
  // The time is part of what makes the ID, so each ID that is taken moves it on by one second
  // until a free one is found.
  while (queue_.GetLayout().Locate(id, job::kAnyStatus)) {
    time += boost::posix_time::seconds(1);
    id = job::makeJobId(kind, name, time);
  }
  // The tile's earlier values must be copied before Give overwrites them, or Restore would have
  // nothing to go back to.
  entries_.push_back({&tile,
                      kind,
                      name,
                      time,
                      id,
                      {tile.GetJobId(), tile.GetOriginalJobId(), tile.jobFeedbackPath,
                       tile.completed, tile.refAffected}});
  Give(entries_.back(), id);
  return entries_.size() - 1;
}

void TileJobs::Give(Entry& entry, const std::wstring& id) const {
  master::Tile& tile = *entry.tile;
  // The tile's first job stays its original one, whatever ID this one ends with.
  tile.SetJobId(boost::none);
  tile.SetJobId(entry.before.originalJobId);
  tile.SetJobId(id);
  // The feedback file is named after the ID, so it has to change whenever the ID does. Only the
  // file name is kept, without its folder.
  tile.jobFeedbackPath = toWide(job::FeedbackFilePath(id, jobLocationOf(scope_, tile)).filename());
  tile.refAffected = 0;
  tile.completed = false;
  entry.id = id;
}

bool TileJobs::Record() {
  scope_.block.MarkModified();
  const ResultInfo saved = scope_.block.Save();
  if (saved.Succeeded()) return true;
  for (Entry& entry : entries_) Restore(entry);
  return fail("the block cannot be saved, so no job is submitted:", saved.message);
}

bool TileJobs::Send(std::size_t index, job::FileJobTaskManager& queue, const job::Job& job) {
  using job::Connection;
  // Threads share the list but each works on its own entry. The references stay valid only while
  // nothing is added, so every Add must come before the first Send.
  Entry& entry = entries_.at(index);
  const job::ProjectLocation location = jobLocationOf(scope_, *entry.tile);
  const RefPtr<Connection> connection =
      Connection::Create({{Connection::kDescription, entry.kind},
                          {Connection::kServer, toWide(location.path)},
                          {Connection::kItem, toWide(location.subPath)}});
  // Another client may have taken the ID since, for a project whose names are like this one's.
  std::wstring given;
  entry.sent = queue.SubmitJobFrom(connection.get(), entry.name, &job, entry.tile->jobPriority,
                                   entry.time, given);
  if (entry.sent && given != entry.id) {
    Give(entry, given);
    moved_ = true;
  }
  return entry.sent;
}

void TileJobs::RecordMoved() {
  if (!moved_) return;
  scope_.block.MarkModified();
  const ResultInfo saved = scope_.block.Save();
  // The jobs are already out and cannot be undone by a failed save, so it is only logged.
  if (!saved.Succeeded()) {
    logError("the block names jobs by IDs that other jobs took:", saved.message);
  }
}

void TileJobs::TakeBackUnsent() {
  // This reads the sent flags without a lock, so it must wait until the sending threads have
  // ended.
  for (Entry& entry : entries_) {
    if (!entry.sent) Restore(entry);
  }
  scope_.block.MarkModified();
  const ResultInfo saved = scope_.block.Save();
  if (!saved.Succeeded()) {
    logError("the block still names jobs that were not submitted:", saved.message);
  }
}

// Takes the same steps as Give, with the earlier ID last. That step is skipped for a tile that had
// no job.
void TileJobs::Restore(Entry& entry) {
  master::Tile& tile = *entry.tile;
  tile.SetJobId(boost::none);
  tile.SetJobId(entry.before.originalJobId);
  if (entry.before.jobId) tile.SetJobId(entry.before.jobId);
  tile.jobFeedbackPath = entry.before.feedbackFile;
  tile.completed = entry.before.completed;
  tile.refAffected = entry.before.refAffected;
}

}  // namespace quiltmere::production
