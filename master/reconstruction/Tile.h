#pragma once

#include <cstdint>
#include <string>

#include <boost/optional.hpp>
#include <quiltmereSDK/BoundingBox.h>
#include <quiltmereSDK/JobPriority.h>

#include "foundation/text/TreeTime.h"
#include "master/KernelBase.h"
#include "master/OwnerPtr.h"

namespace quiltmere::master {

class Reconstruction;

using quiltmereSDK::BoundingBox3D;

/// One cell of a reconstruction's region, and the state of the job that reconstructs it. Its name
/// is also that of its folders. Different tiles may be changed by different threads at once.
class Tile : public KernelBaseRef {
 public:
  static Tile* Create(Reconstruction* owner);
  /// A copy with the same GUID, but without the first job's id, the reset mode and the retouch
  /// marks.
  Tile* Clone() const;

  KernelType GetKernelType() const override { return KernelType::Tile; }
  /// Null once the reconstruction is gone.
  Reconstruction* GetReconstruction() const { return owner_.get(); }

  void SetTileBox(const BoundingBox3D& box) { tileBox = box; }
  void SetOverlapBox(const BoundingBox3D& box) { overlapBox = box; }

  const boost::optional<std::wstring>& GetJobId() const { return jobId_; }
  /// The first job since the id was last cleared.
  const boost::optional<std::wstring>& GetOriginalJobId() const { return originalJobId_; }
  /// None clears both ids.
  void SetJobId(boost::optional<std::wstring> id);
  /// Returns to the state of a tile that was never submitted.
  void ForgetJob();

  /// Where the tile's jobs leave their feedback. Empty without a project folder, and when a name on
  /// the way is not a valid folder name.
  Path GetJobDir() const;
  /// The feedback file in that folder; empty when there is none, or it would lie elsewhere.
  Path GetJobFeedbackPath() const;

  /// The cell, and the cell widened by the overlap, in the reconstruction's reference system.
  BoundingBox3D tileBox;
  BoundingBox3D overlapBox;

  bool completed = false;
  /// From the feedback of the completed job.
  std::wstring lastUpdateTime;
  std::wstring runHost;
  /// The name of the job's feedback file.
  boost::optional<std::wstring> jobFeedbackPath;
  quiltmereSDK::JobPriority jobPriority = quiltmereSDK::JobPriority::Medium;

  // Not stored.
  boost::optional<std::wstring> jobSubmitDateTime;
  bool selectedToSubmit = true;
  /// "Normal" or "DeepClear", for the engine.
  boost::optional<std::string> resetMode;
  /// The scanned points in the overlap box, as the division counted them.
  std::uint64_t pointCount = 0;

  // Kept for the other programs that read the document.
  Time lastModifiedTime;
  int refAffected = 0;
  bool geomDirty = false;
  boost::optional<Time> imagePathUpdateTime;

 private:
  friend bool readTree(const Tree& node, Tile& tile);
  friend void writeTree(Tree& node, const Tile& tile);

  explicit Tile(Reconstruction* owner);

  template <class Fields, class Self>
  static void ListFields(Fields& fields, Self& tile);

  OwnerPtr<Reconstruction> owner_;
  boost::optional<std::wstring> jobId_;
  boost::optional<std::wstring> originalJobId_;
};

bool readTree(const Tree& node, Tile& tile);
void writeTree(Tree& node, const Tile& tile);

}  // namespace quiltmere::master
