#pragma once

#include <memory>

#include <quiltmereSDK/quiltmereSDK.h>

#include "job/FileJobTaskManager.h"
#include "sdk/HandleAccess.h"
#include "tests/master/reconstruction/ReconstructionFixture.h"
#include "tests/support/ChildProcess.h"

namespace quiltmere::production {

namespace sdk = quiltmereSDK;
using sdk::SmartPtr;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Type = sdk::Production::DataType;

/// The survey's reconstruction "R" behind its handle, in a saved project with a queue.
class ProductionFixture : public master::ReconstructionFixture {
 protected:
  void Open(Frame frame = Frame::Ecef);
  /// A production that is added to the reconstruction.
  SmartPtr<sdk::Production> Add(Type type, const std::wstring& name = L"P");
  static std::vector<SmartPtr<sdk::Tile>> TilesOf(sdk::Production& production);

  std::size_t CountJobs() const;
  /// The tile's job as an engine finds it, with the properties of its tasks and without its lock.
  RefPtr<job::Job> JobOf(const sdk::Tile& tile) const;
  /// The element "Reconstruction" in the definition of the tile's only task.
  Tree TaskOf(const sdk::Tile& tile) const;
  /// Leaves feedback for the tile's job, as an engine does.
  void Report(const sdk::Tile& tile, job::Status status, float percent) const;

  const Path output_ = results_ / "R";
  SmartPtr<sdk::Reconstruction> reconstruction_;
  RefPtr<job::FileJobTaskManager> queue_;
};

SmartPtr<sdk::ReconstructionRestriction> square(const std::wstring& name,
                                                const Eigen::Vector3d& corner, double side);

/// The stand-in engine `program` in a process of its own, serving the queue, with its output in
/// `log`. Another engine's task that has gone unheard of for `offlineSeconds` is taken over.
std::unique_ptr<test::ChildProcess> startEngine(const char* program, const Path& queue,
                                                std::int32_t port, const Path& log,
                                                const char* offlineSeconds = "3600");

/// From one system to another, as PROJ does it, longitude or easting first.
Eigen::Vector3d transformByProj(const char* from, const char* to, const Eigen::Vector3d& point);

/// A line "key=text" for each child that is a leaf, and "key" for each other one.
std::string outline(const Tree& node);

}  // namespace quiltmere::production
