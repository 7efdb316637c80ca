/*
 * Sets up what the production tests share: a saved project whose reconstruction is reached through
 * its SDK handle, and the job queue that submissions fill. Open comes first, since Add, CountJobs
 * and JobOf use the handle and the queue that it sets. A submitted tile is the way to the rest:
 * its job ID leads to the job, and its feedback path to the file that Report writes. The free
 * functions supply expected values, input and readable text for comparisons.
 */
#include "tests/sdk/production/ProductionFixture.h"

#include <map>
#include <memory>

#include <fcntl.h>
#include <proj.h>
#include <unistd.h>

#include "job/FeedbackFile.h"
#include "sdk/JobQueue.h"

namespace quiltmere::production {

void ProductionFixture::Open(Frame frame) {
  AddSurvey(frame);
  // The job folder is set before the project is handed to openJobQueue, so that the queue lies
  // inside the test's own folder.
  project_->SetJobDir(folder_ / "queue");
  reconstruction_ = sdk::wrap<sdk::Reconstruction>(&R());
  queue_ = openJobQueue(project_.get());
  ASSERT_TRUE(project_->Save().Succeeded());
}

SmartPtr<sdk::Production> ProductionFixture::Add(Type type, const std::wstring& name) {
  SmartPtr<sdk::Production> production = sdk::Production::Create(reconstruction_.get(), name);
  if (!reconstruction_->AddProduction(production.get())) throw std::runtime_error(log_.Text());
  production->SetDataType(type);
  return production;
}

std::vector<SmartPtr<sdk::Tile>> ProductionFixture::TilesOf(sdk::Production& production) {
  std::vector<SmartPtr<sdk::Tile>> tiles;
  production.GetTiles(tiles);
  return tiles;
}

// Counts planned jobs only; cancelled, failed and completed ones are left out.
std::size_t ProductionFixture::CountJobs() const {
  std::map<std::wstring, job::Status> ids;
  EXPECT_TRUE(queue_->GetJobIds(ids, job::kPlanned));
  return ids.size();
}

RefPtr<job::Job> ProductionFixture::JobOf(const sdk::Tile& tile) const {
  RefPtr<job::Job> job = queue_->GetJob(tile.GetJobId().value(), job::kPlanned);
  if (!job) throw std::runtime_error("the tile's job is not planned");
  // The lock is given up at once, so that an engine or a later submission can still take the job.
  job->Unlock();
  for (const auto& [id, task] : job->GetTasks()) task->LoadProperty(LockType::FileLock);
  return job;
}

Tree ProductionFixture::TaskOf(const sdk::Tile& tile) const {
  // The subtree is returned by value, so it outlives the job handle, which lasts only for this
  // expression.
  return JobOf(tile)->GetTasks().begin()->second->GetProperty().get_child(
      "TaskDefinition.Project.AT.Reconstruction");
}

void ProductionFixture::Report(const sdk::Tile& tile, job::Status status, float percent) const {
  job::JobFeedbackRecord record;
  record.status = status;
  record.percent = percent;
  record.runHost = L"engine-7";
  ASSERT_TRUE(job::writeFeedbackFile(*tile.GetJobFeedbackPath(), record, LockType::FileLock));
}

Eigen::Vector3d transformByProj(const char* from, const char* to, const Eigen::Vector3d& point) {
  using Projection = std::unique_ptr<PJ, decltype(&proj_destroy)>;
  // Finding the way between two datums takes PROJ a long while, so each way is found once.
  static std::map<std::pair<std::string, std::string>, Projection> found;
  auto way = found.find({from, to});
  if (way == found.end()) {
    const Projection official(proj_create_crs_to_crs(nullptr, from, to, nullptr), proj_destroy);
    if (!official) throw std::runtime_error(std::string("PROJ cannot go to ") + to);
    Projection ordered(proj_normalize_for_visualization(nullptr, official.get()), proj_destroy);
    way = found.emplace(std::pair(from, to), std::move(ordered)).first;
  }
  const PJ_COORD result =
      proj_trans(way->second.get(), PJ_FWD, proj_coord(point.x(), point.y(), point.z(), 0));
  return {result.xyz.x, result.xyz.y, result.xyz.z};
}

SmartPtr<sdk::ReconstructionRestriction> square(const std::wstring& name,
                                                const Eigen::Vector3d& corner, double side) {
  SmartPtr<sdk::ReconstructionRestriction> area = sdk::ReconstructionRestriction::Create();
  area->SetName(name);
  // For a corner (10, 20) and a side of 100 the points are (10, 20), (110, 20), (110, 120) and
  // (10, 120): counter-clockwise, without repeating the first.
  for (const auto& [x, y] : {std::pair(0, 0), {1, 0}, {1, 1}, {0, 1}}) {
    area->GetPolygon().GetExternalRing().AppendPoint(
        {corner.x() + x * side, corner.y() + y * side});
  }
  return area;
}

std::unique_ptr<test::ChildProcess> startEngine(const char* program, const Path& queue,
                                                std::int32_t port, const Path& log,
                                                const char* offlineSeconds) {
  return std::make_unique<test::ChildProcess>([=] {
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Both streams are redirected before execl, because the program that replaces this process
    // inherits its open descriptors.
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    const std::string portText = std::to_string(port);
    execl(program, program, "--create", queue.c_str(), portText.c_str(), offlineSeconds, nullptr);
    // Reached only when execl fails.
    return false;
  });
}

std::string outline(const Tree& node) {
  std::string text;
  for (const auto& [key, child] : node) {
    // A node with neither children nor text counts as a leaf and prints as "key=".
    text += child.empty() ? key + '=' + child.data() + '\n' : key + '\n';
  }
  return text;
}

}  // namespace quiltmere::production
