#include "master/project/ProjectFolders.h"

#include "foundation/text/Log.h"

namespace quiltmere::master {
namespace {

constexpr char kBlocksFolder[] = "AeroTriangulation";
constexpr char kReconstructionsFolder[] = "Reconstruction";
constexpr wchar_t kLongestSuffix[] = L".bin.bak";

}  // namespace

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

Path ProjectFolders::GetReconstructionDir(const std::wstring& block,
                                          const std::wstring& name) const {
  return JoinName(JoinBlock(GetIntermediateDir(), kReconstructionsFolder, block), name);
}

Path ProjectFolders::GetReconstructionResultDir(const std::wstring& block,
                                                const std::wstring& name) const {
  return JoinName(JoinBlock(GetResultsDir(), kReconstructionsFolder, block), name);
}

Path ProjectFolders::GetReconstructionJobDir(const std::wstring& block,
                                             const std::wstring& name) const {
  return JoinName(GetBlockJobDir(block), name);
}

Path ProjectFolders::GetReconstructionCacheDir(const std::wstring& block) const {
  return GetReconstructionDir(block, L"Cache");
}

Path ProjectFolders::JoinName(const Path& folder, const std::wstring& name) {
  return isPathComponent(name) ? Join(folder, toPath(name)) : Path();
}

Path ProjectFolders::JoinBlock(const Path& root, const char* kind, const std::wstring& block) {
  return isValidBlockName(block) ? Join(Join(root, kind), toPath(block)) : Path();
}

}  // namespace quiltmere::master
