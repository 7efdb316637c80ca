// Stands for the other programs that a client deals with: the camera and scanner that make its
// input, another project's export, and the engine. All of them tell of one synthetic survey. It
// also plays a user who edits a project's document by hand, and tells what a project's
// reconstructions hold, which a client cannot list.

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>

#include "core/geodesy/SpatialReferenceTree.h"
#include "foundation/image/ImageFile.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/PartFile.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/TreeText.h"
#include "job/FileJobTaskManager.h"
#include "master/exchange/ImportExportProjectCC.h"
#include "master/project/Project.h"
#include "master/reconstruction/Reconstruction.h"
#include "tests/sdk/PackageBytes.h"
#include "tests/support/Samples.h"
#include "tests/support/ScanFiles.h"
#include "tests/support/SurveyProject.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::test {
namespace {

// The photos are written in the width that the survey was built for, so the files and the
// calibration agree.
constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr std::int32_t kPort = 4242;
/// What the engine leaves as a block's colours.
constexpr char kEngineColours[] = "colours of the tie points";

// Each run of the program builds the survey anew. Photos, blocks and the engine's answer fit
// together only because the same settings give the same survey.
RefPtr<core::Calibration> buildSurvey() {
  SyntheticSurvey survey;
  survey.frame = SyntheticSurvey::Frame::Ecef;
  survey.imageWidth = kWidth;
  RefPtr<core::Calibration> truth = survey.Build();
  truth->ComputeViewDepthRanges();
  return truth;
}

/// Writes "photos/IMG_00000.jpg" and so on, and "points.xml".
bool writePhotos(const Path& folder) {
  const auto survey = buildSurvey();
  // Plain grey in three channels, 300 * 200 * 3 = 180000 bytes, shared by all photos. They can be
  // opened and have the right size, but show nothing.
  const std::vector<std::uint8_t> pixels(kWidth * kHeight * 3, 128);
  for (const core::View& view : survey->views) {
    const Path file = folder / toPath(view.imagePath);
    if (!createParentDirectories(file) || !saveImage(file, pixels.data(), kWidth, kHeight, 3, 90))
      return false;
  }
  Tree document;
  Tree& system = addChild(document, "ControlPointsData.SpatialReferenceSystems.SRS");
  system.put("ID", 0);
  system.put("Name", "ECEF");
  system.put("Definition", "EPSG:4978");
  for (const auto& point : survey->controlPoints) {
    // Adds one more Point for each round, whereas put would overwrite the value of the one before.
    Tree& node = addChild(document, "ControlPointsData.ControlPoints.Point");
    // Every point has ID 0, and every measurement below has PhotoID 0, so points can be told apart
    // only by name and photos only by path.
    node.put("ID", 0);
    node.put("SRSID", 0);
    addTreeValue(node, "Name", point.name);
    node.put("Category", "Full");
    node.put("CheckPoint", point.checkPoint);
    node.put("Position.x", point.position.x());
    node.put("Position.y", point.position.y());
    node.put("Position.z", point.position.z());
    for (const auto& seen : point.measurements) {
      Tree& measurement = addChild(node, "Measurement");
      measurement.put("PhotoID", 0);
      addTreeValue(measurement, "ImagePath", survey->views[seen.viewId].imagePath);
      measurement.put("x", seen.pixel.x());
      measurement.put("y", seen.pixel.y());
    }
  }
  // Plain, because this is input from outside and not one of a project's own enciphered documents.
  return savePropertyTree(folder / "points.xml", document, Storage::Plain);
}

/// Writes "red.las" with 30 red points, "plain.e57" with two that have no colour, and
/// "chunked.laz" with 500.
bool writeScans(const Path& folder) {
  writeBytes(folder / "chunked.laz",
             readBytes(sourceFolder() / "tests/core/scanformats/fixtures/chunked-v2-format1.laz"));
  std::vector<LasRecord> line;
  // The points run along x from 0 to 29 at y = 6 and z = 8. The colour has 16 bits a channel, so
  // 0xffff is full red.
  for (std::uint16_t x = 0; x < 30; ++x) line.push_back({{1.0 * x, 6, 8}, 0, x, {0xffff, 0, 0}});
  writeBytes(folder / "red.las", makeLas(2, line));
  // The values are given by column, so the two points are (1, 3, 5) and (2, 4, 6). The three files
  // together have 30 + 2 + 500 = 532 points.
  writeBytes(folder / "plain.e57",
             makeE57({{{{"cartesianX", {1, 2}}, {"cartesianY", {3, 4}}, {"cartesianZ", {5, 6}}}}}));
  return true;
}

/// Writes a completed block as "block.xml", as the package "north.at", and as the sections of a
/// package: "systems", "result", "document" (named "North") and "escaping-document" (named
/// "../../Escape").
bool writeBlock(const Path& folder) {
  const RefPtr<master::Project> project = master::Project::Create();
  project->SetProjectDir(folder / "origin");
  const auto block = addSurveyBlock(*project, *buildSurvey(), L"North");
  // The job ID and the reconstruction mean nothing outside this project. They are here so that a
  // test can see whether an import drops them.
  block->SetJobId(std::wstring(L"foreign job"));
  block->AddReconstruction(master::Reconstruction::Create(L"Foreign", block.get()));
  // The document read back below exists only after this save.
  if (!block->Save().Succeeded()) return false;
  writeBytes(folder / "document", readBytes(block->GetATFilePath()));
  writeBytes(folder / "result", readBytes(block->GetResultCalibrationPath()));
  Tree systems;
  addTreeValue(systems, "SpatialReferences", *core::SpatialReferenceManager::Instance());
  writeBytes(folder / "systems", formatXml(systems));
  writeBytes(folder / "north.at",
             makePackage(readBytes(folder / "systems"), readBytes(folder / "document"),
                         readBytes(folder / "result")));

  Tree document;
  addTreeValue(document, "AeroTriangulation", *block);
  // Changes the name in the tree only. The block itself is still "North", so "block.xml" below is
  // exported under the proper name.
  document.put("AeroTriangulation.Name", "../../Escape");
  const RefPtr<master::ImportExportProjectCC> exporter = master::ImportExportProjectCC::Create();
  return savePropertyTree(folder / "escaping-document", document, Storage::Enciphered) &&
         exporter->ExportAT(folder / "block.xml", block.get(), {});
}

bool writeLog(const Path& file) {
  // The first entry runs over two lines, so a reader cannot take each line for an entry. The
  // double negation turns the state of the stream into a bool.
  return replaceEncipheredFile(
      file, [](std::ostream& log) { return !!(log << "[INFO]a\nb\n[ERROR]c\n"); });
}

void describe(const job::PoppedTask& pop, const core::Calibration& input) {
  // Prints what the engine really received, from the task's definition and from the calibration
  // file, so a test can compare it with what the client asked for.
  const Tree& definition = pop.task->GetProperty().get_child("TaskDefinition.Project.AAT");
  std::cout << concat("priority ", pop.job->GetJobPriority(), ", ", pop.task->GetMessage(), ", ",
                      definition.get<std::string>("SfMOption.PositioningMode"), ": ",
                      input.intrinsicGroups.size(), " cameras, ", input.views.size(), " views, ",
                      input.controlPoints.size(), " control points\n");
  for (const auto& point : input.controlPoints)
    std::cout << concat(point.name, " in ", point.srsDefinition, "\n");
}

enum class Work { Half, All };

/// Takes the queue's AT task, prints what it was given, and answers with the survey's truth.
template <Work kWork>
bool runEngine(const Path& queueFolder) {
  const RefPtr<job::Connection> connection =
      job::Connection::Create({{job::Connection::kJobQueueDir, toWide(queueFolder)}});
  // So that a second run can take up at once what the first has begun.
  job::QueueTiming timing;
  timing.claimGuard = {};
  const RefPtr<job::FileJobTaskManager> queue =
      job::FileJobTaskManager::Create(connection.get(), timing);
  job::PoppedTask pop;
  // Without a waiting task of this type the program fails, which tells the caller that nothing was
  // submitted.
  if (!queue->PopTask(pop, {job::TaskType::AeroTriangulation}, kPort) ||
      !queue->StartTask(pop.jobId, pop.taskId, L"", {})) {
    return false;
  }
  // The folders come from the job and not from the command line, as only the queue's path is given
  // there.
  const master::ProjectFolders folders(pop.job->GetProjectLocation().path);
  const std::wstring block = toWide(pop.job->GetProjectLocation().subPath);
  const RefPtr<core::Calibration> input = core::Calibration::Create();
  if (!input->Load(toWide(folders.GetBlockCalibrationFile(block)))) return false;
  describe(pop, *input);
  // Leaves the task unfinished at 50 percent and writes no result, so the job still counts as
  // running.
  if (kWork == Work::Half) return queue->UpdateTaskProgress(pop.jobId, pop.taskId, {}, 50);

  const Path result = folders.GetBlockResultFile(block);
  // The chain stops at the first failure, and the task is ended last. It is therefore never
  // reported as completed before the result and the colours are on disk.
  return createParentDirectories(result) && buildSurvey()->Save(toWide(result)) &&
         saveFile(folders.GetBlockColorFile(block), kEngineColours) &&
         queue->EndTask(pop.jobId, pop.taskId, job::TaskResult::Completed, {}, 100, nullptr, false,
                        1);
}

/// Changes the entries of a project's document.
bool editProject(const Path& file, const std::function<void(Tree& project)>& edit) {
  Tree document;
  if (!loadPropertyTree(file, document, Storage::Enciphered)) return false;
  // The edit works on the tree in place. A document without a "Project" entry makes get_child
  // throw, and then nothing is saved.
  edit(document.get_child("Project"));
  return savePropertyTree(file, document, Storage::Enciphered);
}

Tree* findEntry(Tree& project, const std::string& name) {
  // All blocks are stored under the same key, so a lookup by key cannot pick one; the name has to
  // be compared. The pointer leads into the tree and is valid only as long as that is.
  for (auto& [key, entry] : project) {
    if (key == "AeroTriangulation" && entry.get<std::string>("Name") == name) return &entry;
  }
  return nullptr;
}

template <bool kNeedLoad>
bool setNorthNeedLoad(const Path& file) {
  return editProject(file, [](Tree& project) {
    // The project must have a block named "North". Only the flag changes, and the rest of its
    // entry stays for the way back.
    findEntry(project, "North")->put("NeedLoad", kNeedLoad ? "true" : "false");
  });
}

bool askForFolderLocks(const Path& file) {
  return editProject(file, [](Tree& project) { project.put("JobLockType", "FolderLock"); });
}

/// Prints the tiles of every reconstruction of every block that is read.
bool showReconstructions(const Path& file) {
  const RefPtr<master::Project> project = master::Project::Create();
  if (std::wstring message; !project->Load(file, message).Succeeded()) return false;
  // The project lists its blocks, but their reconstructions are there only after each block has
  // been loaded. One that cannot be loaded ends the run with a failure.
  for (const auto& block : project->GetATs()) {
    if (!block->Load().Succeeded()) return false;
    for (const auto& reconstruction : block->GetReconstructions()) {
      std::cout << concat("reconstruction ", reconstruction->GetName(), " of ", block->GetName(),
                          ": ", reconstruction->GetTiles().size(), " tiles\n");
    }
  }
  return true;
}

}  // namespace
}  // namespace quiltmere::test

int main(int argc, char** argv) {
  using namespace quiltmere::test;
  // Every command takes one path and returns whether it succeeded, so a plain function pointer is
  // enough. The path is a folder for some, and a project's document or a log file for others.
  const std::map<std::string, bool (*)(const quiltmere::Path&)> commands = {
      {"photos", writePhotos},
      {"scans", writeScans},
      {"block", writeBlock},
      {"log", writeLog},
      {"begin-job", runEngine<Work::Half>},
      {"finish-job", runEngine<Work::All>},
      {"hide-north", setNorthNeedLoad<false>},
      {"unhide-north", setNorthNeedLoad<true>},
      {"folder-locks", askForFolderLocks},
      {"reconstructions", showReconstructions}};
  // The count is tested first, so the arguments are read only if they exist. An unknown command
  // makes at() throw instead of passing silently.
  return argc == 3 && commands.at(argv[1])(argv[2]) ? EXIT_SUCCESS : EXIT_FAILURE;
}
