#include "sdk/production/TileJob.h"

#include "job/FeedbackFile.h"

namespace quiltmere::production {

bool submitTileJob(job::FileJobTaskManager& queue, const ProductionScope& scope, master::Tile& tile,
                   const std::wstring& kind, const std::wstring& name, const job::Job& job) {
  using job::Connection;
  const Path& projectFolder = scope.project.GetProjectDir();
  const std::wstring item =
      scope.block.GetName() + L"/" + scope.reconstruction.GetName() + L"/" + tile.GetName();
  const RefPtr<Connection> connection =
      Connection::Create({{Connection::kDescription, kind},
                          {Connection::kServer, toWide(projectFolder)},
                          {Connection::kItem, item}});

  std::wstring jobId;
  if (!queue.SubmitJob(connection.get(), name, &job, tile.jobPriority, jobId)) return false;
  tile.SetJobId(jobId);
  tile.jobFeedbackPath =
      toWide(job::FeedbackFilePath(jobId, {projectFolder, toPath(item)}).filename());
  tile.refAffected = 0;
  tile.completed = false;
  return true;
}

}  // namespace quiltmere::production
