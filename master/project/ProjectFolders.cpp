/*
 * Decides which names may become folders, and builds the paths of a project's block and
 * reconstruction data from them. The `check` functions report a refused name, while the `isValid`
 * ones only answer. The folder getters pass names through `JoinBlock` or `JoinReconstruction`,
 * which turn a refused name into an empty path, so a caller must test for that before it touches
 * the disk.
 */
#include "master/project/ProjectFolders.h"

#include <algorithm>
#include <iterator>
#include <locale>

#include <boost/algorithm/string/predicate.hpp>

#include "foundation/text/Log.h"
#include "foundation/text/Text.h"

namespace quiltmere::master {
namespace {

constexpr char kBlocksFolder[] = "AeroTriangulation";
constexpr char kReconstructionsFolder[] = "Reconstruction";
// Goes onto a block's name in `isValidBlockName`, because the block's file is named after it: the
// name must still be a valid path component with this at its end.
constexpr wchar_t kLongestSuffix[] = L".bin.bak";
/// The engines' caches of a block's reconstructions, and of the project's photos.
constexpr const char* kCacheFolders[] = {"Cache", "IP"};

}  // namespace

bool namesAlike(const std::wstring& a, const std::wstring& b) {
  // The classic locale knows the case of ASCII letters only.
  static const std::locale unicode("C.UTF-8");
  // Characters are compared one by one, so "Ä" matches "ä", but "ß" does not match "SS".
  return boost::algorithm::iequals(a, b, unicode);
}

std::wstring firstFreeFolder(const std::wstring& stem,
                             const std::function<bool(const std::wstring&)>& isValid,
                             const std::function<bool(const std::wstring&)>& isTaken) {
  std::wstring candidate = stem;
  // With "North" and "North_2" taken, the result is "North_3". Validity is asked once, of the
  // final candidate with its suffix, so `isTaken` must also cope with invalid names.
  for (int number = 2; isTaken(candidate); ++number) {
    candidate = stem + L"_" + std::to_wstring(number);
  }
  return isValid(candidate) ? candidate : std::wstring();
}

bool isValidBlockName(const std::wstring& name) {
  return isPathComponent(name) && isPathComponent(name + kLongestSuffix) &&
         trimWhitespace(name) == name;
}

bool checkBlockName(const std::wstring& name) {
  return isValidBlockName(name) || fail("AT name is not a valid folder name:", name);
}

bool checkFolderName(const std::wstring& name) {
  return isPathComponent(name) || fail("name is not a valid folder name:", name);
}

bool isValidReconstructionName(const std::wstring& name) {
  const std::string folded = toLowerAscii(toUTF8(name));
  // The caches lie beside the reconstructions in one folder, so a reconstruction called "cache"
  // would share its folder with a cache where case is ignored.
  const auto isCacheName = [&](const char* cache) { return folded == toLowerAscii(cache); };
  return isPathComponent(name) && trimWhitespace(name) == name &&
         std::none_of(std::begin(kCacheFolders), std::end(kCacheFolders), isCacheName);
}

bool checkReconstructionName(const std::wstring& name) {
  return isValidReconstructionName(name) ||
         fail("reconstruction name is not a valid folder name:", name);
}

Path ProjectFolders::GetBlockDir(const std::wstring& block) const {
  return JoinBlock(GetIntermediateDir(), kBlocksFolder, block);
}

Path ProjectFolders::GetBlockFile(const std::wstring& block) const {
  return Join(GetBlockDir(block), toPath(block + L".bin"));
}

Path ProjectFolders::GetBlockCalibrationFile(const std::wstring& block) const {
  return Join(GetBlockDir(block), "calib.bin");
}

Path ProjectFolders::GetBlockJobDir(const std::wstring& block) const {
  return JoinBlock(GetIntermediateDir(), "Job", block);
}

Path ProjectFolders::GetBlockMatchesDir(const std::wstring& block) const {
  return JoinBlock(GetIntermediateDir(), "Matches", block);
}

Path ProjectFolders::GetBlockResultDir(const std::wstring& block) const {
  return JoinBlock(GetResultsDir(), kBlocksFolder, block);
}

Path ProjectFolders::GetBlockResultFile(const std::wstring& block) const {
  return Join(GetBlockResultDir(block), "CR.bin");
}

Path ProjectFolders::GetBlockColorFile(const std::wstring& block) const {
  return Join(GetBlockResultDir(block), "Color.bin");
}

// Lies beside the block's own folder, not in it, so removing the block's folder leaves the
// reconstructions.
Path ProjectFolders::GetReconstructionsDir(const std::wstring& block) const {
  return JoinBlock(GetIntermediateDir(), kReconstructionsFolder, block);
}

Path ProjectFolders::GetReconstructionDir(const std::wstring& block,
                                          const std::wstring& name) const {
  return JoinReconstruction(GetReconstructionsDir(block), name);
}

Path ProjectFolders::GetReconstructionResultsDir(const std::wstring& block) const {
  return JoinBlock(GetResultsDir(), kReconstructionsFolder, block);
}

Path ProjectFolders::GetReconstructionResultDir(const std::wstring& block,
                                                const std::wstring& name) const {
  return JoinReconstruction(GetReconstructionResultsDir(block), name);
}

Path ProjectFolders::GetReconstructionJobDir(const std::wstring& block,
                                             const std::wstring& name) const {
  // Lies inside the block's job folder, and so goes when that folder is removed.
  return JoinReconstruction(GetBlockJobDir(block), name);
}

Path ProjectFolders::GetReconstructionCacheDir(const std::wstring& block) const {
  // The name comes from the list that `isValidReconstructionName` checks, so no reconstruction can
  // claim this folder.
  return Join(GetReconstructionsDir(block), kCacheFolders[0]);
}

Path ProjectFolders::JoinName(const Path& folder, const std::wstring& name) {
  return isPathComponent(name) ? Join(folder, toPath(name)) : Path();
}

Path ProjectFolders::JoinReconstruction(const Path& folder, const std::wstring& name) {
  return isValidReconstructionName(name) ? Join(folder, toPath(name)) : Path();
}

// For kind "Job" and block "North" this gives "Job/North" under the root. The name is checked
// before it is joined, so a refused one never becomes part of a path.
Path ProjectFolders::JoinBlock(const Path& root, const char* kind, const std::wstring& block) {
  return isValidBlockName(block) ? Join(Join(root, kind), toPath(block)) : Path();
}

}  // namespace quiltmere::master
