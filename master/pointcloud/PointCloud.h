#pragma once

#include "core/pointcloud/PointCloud.h"
#include "foundation/text/TreeValues.h"
#include "master/KernelBase.h"
#include "master/OwnerPtr.h"

namespace quiltmere::master {

class PointClouds;

/// A point cloud of a project. Its folders are those of its owner, and are empty paths while it has
/// none or the project has no folder.
class PointCloud : public KernelBase, public core::PointCloud {
 public:
  /// `owner` may be null. The cloud is not added to it.
  explicit PointCloud(PointClouds* owner);
  static PointCloud* Create(PointClouds* owner) { return new PointCloud(owner); }

  KernelType GetKernelType() const override { return KernelType::PointCloud; }

  /// A copy, with the same GUID, that shares the scans: loading either loads both.
  PointCloud* Clone(PointClouds* owner) const;

  void SetOwner(PointClouds* owner);

  /// The folder of the scan files.
  Path GetPointDataDir() const;
  /// Writes the file of every scan there. Stops, with an ERROR line, at the first that fails.
  bool SavePoints() const;

  /// The root file of the level-of-detail tree; also empty for a GUID that is no file name.
  Path GetLodPath() const;
  /// Writes the loaded points as a tree of OSGB files, in place of any earlier one. False, with an
  /// ERROR line and no tree left, when a file cannot be written.
  bool BuildLod() const;

 private:
  friend bool readMasterPointCloud(const Tree& node, PointCloud& cloud);
  friend void writeMasterPointCloud(Tree& node, const PointCloud& cloud);

  template <class Fields, class Self>
  static void ListIdentity(Fields fields, Self& cloud);

  OwnerPtr<PointClouds> owner_;
};

/// As `core::readPointCloud`, and the cloud's identity.
bool readMasterPointCloud(const Tree& node, PointCloud& cloud);
void writeMasterPointCloud(Tree& node, const PointCloud& cloud);

}  // namespace quiltmere::master
