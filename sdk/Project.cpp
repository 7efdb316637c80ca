#include "master/project/Project.h"

#include <quiltmereSDK/AeroTriangulation.h>
#include <quiltmereSDK/PhotoGroups.h>
#include <quiltmereSDK/PointClouds.h>
#include <quiltmereSDK/Project.h>

#include "foundation/platform/FileSystem.h"
#include "master/exchange/ImportExportProjectCC.h"
#include "master/photo/PhotoGroups.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/ProjectQueue.h"
#include "sdk/BlockPackage.h"
#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

using quiltmere::failWithWarning;
using quiltmere::Path;

Project::Project() : HandleOf(master::Project::Create()) {
  if (!model()->GetSpatialReference()) model()->SetSpatialReference("EPSG:4326");
}

Project* Project::Create() {
  return guarded([] { return new Project; });
}

bool Project::Load(const Path& file, std::wstring& message) {
  return guarded([&] {
    std::wstring reason;
    if (model()->Load(file, reason).Succeeded()) return true;
    message = std::move(reason);
    return false;
  });
}

bool Project::Save() {
  return guarded([&] { return model()->Save().Succeeded(); });
}

const std::wstring& Project::GetName() const { return model()->GetName(); }

void Project::SetName(const std::wstring& name) {
  guarded([&] { model()->SetName(name); });
}

const std::wstring& Project::GetDescription() const { return model()->GetDescription(); }

void Project::SetDescription(const std::wstring& description) {
  guarded([&] { model()->SetDescription(description); });
}

const Path& Project::GetProjectDir() const { return model()->GetProjectDir(); }

void Project::SetProjectDir(const Path& folder) {
  guarded([&] { model()->SetProjectDir(folder); });
}

const Path& Project::GetJobDir() const { return model()->GetJobDir(); }

void Project::SetJobDir(const Path& folder) {
  guarded([&] { model()->SetJobDir(folder); });
}

PhotoGroups* Project::GetPhotoGroups() const {
  return guarded([&] { return wrap<PhotoGroups>(model()->GetPhotoGroups()); });
}

PointClouds* Project::GetPointClouds() {
  return guarded([&] { return wrap<PointClouds>(model()->GetPointClouds()); });
}

std::vector<std::wstring> Project::GetATNames() {
  return guarded([&] {
    std::vector<std::wstring> names;
    for (const auto& block : model()->GetATs()) {
      if (!block->IsPhotoGroupOnly()) names.push_back(block->GetName());
    }
    return names;
  });
}

AeroTriangulation* Project::GetAT(const std::wstring& name) {
  return guarded([&] { return wrapOrNull<AeroTriangulation>(model()->GetAT(name)); });
}

AeroTriangulation* Project::CreateAT(const std::wstring& name) {
  return guarded([&] { return wrapOrNull<AeroTriangulation>(model()->CreateAT(name)); });
}

AeroTriangulation* Project::CloneAT(const std::wstring& name) {
  return guarded([&] {
    // The model would also clone the hidden block.
    return model()->GetAT(name) ? wrapOrNull<AeroTriangulation>(model()->CloneAT(name)) : nullptr;
  });
}

bool Project::RemoveAT(const std::wstring& name) {
  return guarded([&] {
    const master::AeroTriangulation* block = model()->GetAT(name);
    // Left in the queue, the block's jobs would make its folders again.
    if (block) master::cancelUnfinishedJobs(*model(), master::jobsOf(*block));
    return model()->RemoveAT(name);
  });
}

bool Project::ImportAT(const Path& file) {
  return guarded([&] {
    if (!quiltmere::pathExists(file)) return false;
    const std::string extension = quiltmere::lowerCaseExtension(file);
    if (extension == ".xml") {
      const RefPtr<master::ImportExportProjectCC> importer =
          master::ImportExportProjectCC::Create();
      return importer->ImportAT(file, model(), L"") ||
             failWithWarning("ImportAT Failed,file:", file);
    }
    if (extension != ".at") return failWithWarning("not support:", file);

    const RefPtr<master::AeroTriangulation> block = master::AeroTriangulation::Create(L"", model());
    if (!ImportBinaryAT(block.get(), file))
      return failWithWarning("ImportBinaryAT Failed,file:", file);
    block->GetTracks();
    // The block is listed by now, so the import stands even when this fails.
    if (!model()->Save().Succeeded())
      quiltmere::logError("save project failed after importing ", file);
    return true;
  });
}

bool Project::ImportBinaryAT(master::AeroTriangulation* block, const Path& file) {
  if (!quiltmere::unpackBlock(file, *block)) return false;
  quiltmere::adoptBlock(*model(), *block);
  return true;
}

}  // namespace quiltmereSDK
