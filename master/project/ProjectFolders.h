#pragma once

#include <functional>
#include <string>

#include "foundation/platform/Path.h"

namespace quiltmere::master {

/// Whether a block may bear this name: one path component, without blanks at its ends, that leaves
/// room for the suffixes of the block's files.
bool isValidBlockName(const std::wstring& name);
/// As `isValidBlockName`, with an ERROR line for a name that is not.
bool checkBlockName(const std::wstring& name);
/// Whether the name of a tile is one path component; an ERROR line when not.
bool checkFolderName(const std::wstring& name);
/// Whether a reconstruction may bear this name: one path component without blanks at its ends, and
/// not that of a cache folder beside the reconstructions, in any case.
bool isValidReconstructionName(const std::wstring& name);
/// As `isValidReconstructionName`, with an ERROR line for a name that is not.
bool checkReconstructionName(const std::wstring& name);

/// Whether two names lead to one folder on a file system that ignores case, as shared folders may.
bool namesAlike(const std::wstring& a, const std::wstring& b);

/// The first of `stem`, `stem`_2, `stem`_3, ... that `isTaken` refuses; empty when the next one
/// would not be `isValid`. An object keeps the folder it is given under every later name, so a
/// folder that another object holds, or that any files occupy, is never handed out again.
std::wstring firstFreeFolder(const std::wstring& stem,
                             const std::function<bool(const std::wstring&)>& isValid,
                             const std::function<bool(const std::wstring&)>& isTaken);

/// Where things lie below a project's folder. Every path is empty when that folder is, and a
/// block's paths are also empty for a name that is not valid. Check before joining to one.
///
/// Blocks and reconstructions are given here by the names of their folders, which are those of the
/// objects when they were made (`AeroTriangulation::GetFolderName`,
/// `Reconstruction::GetFolderName`), not their current names.
class ProjectFolders {
 public:
  ProjectFolders() = default;
  explicit ProjectFolders(Path projectDir) : projectDir_(std::move(projectDir)) {}

  /// Everything of the project but its document lies below this folder.
  Path GetDataDir() const { return Join(projectDir_, "Project"); }
  Path GetIntermediateDir() const { return Join(GetDataDir(), "Intermediate"); }
  Path GetResultsDir() const { return Join(GetDataDir(), "Result"); }
  Path GetPointCloudsDir() const { return Join(GetIntermediateDir(), "PointClouds"); }
  Path GetPointCloudDataDir() const { return Join(GetPointCloudsDir(), "PointCloudData"); }

  Path GetBlockDir(const std::wstring& block) const;
  Path GetBlockFile(const std::wstring& block) const;
  /// The block as a calibration, for the engine to adjust.
  Path GetBlockCalibrationFile(const std::wstring& block) const;
  Path GetBlockJobDir(const std::wstring& block) const;
  Path GetBlockMatchesDir(const std::wstring& block) const;

  Path GetBlockResultDir(const std::wstring& block) const;
  Path GetBlockResultFile(const std::wstring& block) const;
  Path GetBlockColorFile(const std::wstring& block) const;

  // These are also empty for a reconstruction's name that is not valid.
  Path GetReconstructionDir(const std::wstring& block, const std::wstring& name) const;
  Path GetReconstructionResultDir(const std::wstring& block, const std::wstring& name) const;
  Path GetReconstructionJobDir(const std::wstring& block, const std::wstring& name) const;
  /// The engines' caches.
  Path GetReconstructionCacheDir(const std::wstring& block) const;
  /// The folders of a block's reconstructions, each of them in a folder of its own.
  Path GetReconstructionsDir(const std::wstring& block) const;
  Path GetReconstructionResultsDir(const std::wstring& block) const;
  Path GetImageCacheDir() const { return Join(GetIntermediateDir(), "IP"); }

  /// The entry of that name in a folder; empty when the folder is, or the name is no path
  /// component.
  static Path JoinName(const Path& folder, const std::wstring& name);

 private:
  static Path Join(const Path& folder, const Path& entry) {
    return folder.empty() ? Path() : folder / entry;
  }
  static Path JoinBlock(const Path& root, const char* kind, const std::wstring& block);
  static Path JoinReconstruction(const Path& folder, const std::wstring& name);

  Path projectDir_;
};

}  // namespace quiltmere::master
