#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <quiltmereSDK/ImageOrientation.h>

#include "General/Common/RefPtr.h"
#include "General/Common/Referenced.h"
#include "foundation/platform/Path.h"

namespace quiltmere::master {

class AeroTriangulation;
class PhotoGroup;
class Project;

/// How exported rotations are written. Any other value means `Matrix`.
enum class RotationForm : std::int32_t { Matrix = 0, OmegaPhiKappa = 1, YawPitchRoll = 2 };

struct ATExportOptions {
  /// The system of a geographic block's coordinates; empty for earth-centred ones.
  std::string SRSDefinition;
  /// Also writes the photos that have no rotation.
  bool ExportAllPhotos = false;
  bool ExportTiePoints = false;
  bool ExportPoseMetadata = false;
  /// When not empty, the document refers to copies without lens distortion, made below this folder.
  Path UndistortedImageDir;
  master::RotationForm RotationForm = master::RotationForm::Matrix;
  /// The camera axes that all rotations lead to.
  quiltmereSDK::ImageOrientation OrientationCode = quiltmereSDK::ImageOrientation::XRightYDown;
};

/// Moves blocks between a project and the files of other programs.
class ImportExportProject : public Referenced {
 public:
  /// Adds the file's block to the project's first ordinary block and saves the project. When there
  /// is none it is made, and called `name`, or else as in the file. A file that cannot be imported
  /// leaves the project as it was.
  virtual bool ImportAT(const Path& file, Project* project, const std::wstring& name) = 0;

  /// The same for several files, of which all or none are imported. Groups and control points get
  /// the name of their file's block as a prefix. Missing files and other formats are passed over.
  virtual bool ImportATs(const std::vector<Path>& files, Project* project,
                         const std::wstring& name) = 0;

  /// Writes the groups with their photos and what was known of the poses before any adjustment. A
  /// failed export leaves an existing file as it was.
  virtual bool ExportPhotoGroups(const Path& file, const std::wstring& blockName,
                                 const std::vector<RefPtr<PhotoGroup>>& groups,
                                 const ATExportOptions& options) = 0;

  /// Writes the block with its poses, and its control points if it has at least three.
  virtual bool ExportAT(const Path& file, AeroTriangulation* block,
                        const ATExportOptions& options) = 0;
};

/// For BlocksExchange XML.
class ImportExportProjectCC final : public ImportExportProject {
 public:
  static ImportExportProjectCC* Create() { return new ImportExportProjectCC; }

  bool ImportAT(const Path& file, Project* project, const std::wstring& name) override;
  bool ImportATs(const std::vector<Path>& files, Project* project,
                 const std::wstring& name) override;
  bool ExportPhotoGroups(const Path& file, const std::wstring& blockName,
                         const std::vector<RefPtr<PhotoGroup>>& groups,
                         const ATExportOptions& options) override;
  bool ExportAT(const Path& file, AeroTriangulation* block,
                const ATExportOptions& options) override;

  /// The block that an import fills, or null when it would make one.
  static AeroTriangulation* GetImportedAT(const Project* project);

  /// The "CameraOrientation" text of an image orientation code; a code outside 1 to 7 gives
  /// "XRightYDown".
  static std::string GetOrientationName(int code);
  /// The rotation whose rows are the camera axes of that orientation, with determinant +1; a code
  /// outside 1 to 7 gives the identity. An export applies it to every rotation it writes.
  static Eigen::Matrix3d GetOrientationRotation(int code);

 private:
  ImportExportProjectCC() = default;
};

}  // namespace quiltmere::master
