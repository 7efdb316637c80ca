#include "foundation/storage/LanguageTools.h"

#include "foundation/platform/Host.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/TreeFile.h"

namespace quiltmere {
namespace {

using LanguageType = LanguageTools::LanguageType;

constexpr char kFolderName[] = "Languages";
constexpr char kSelectionKey[] = "LanguageTools.LanguageType";

LanguageType selectLanguage(const Path& selectionFile) {
  Tree selection;
  LanguageType language = LanguageType::Chinese;
  if (isFile(selectionFile) && loadPropertyTree(selectionFile, selection, Storage::Enciphered)) {
    readTreeValue(selection, kSelectionKey, language);
    return language;
  }
  if (!hasSimplifiedChineseLocale()) language = LanguageType::English;
  addTreeValue(selection, kSelectionKey, language);
  // Several engines may start at once, and an empty file would read as a choice of Chinese. When
  // the save fails, the locale simply decides again next time.
  constexpr std::chrono::seconds kLockTimeout{5};
  if (createParentDirectories(selectionFile)) {
    savePropertyTreeAtomic(selection, selectionFile, LockType::FileLock, kLockTimeout);
  }
  return language;
}

const char* languageName(LanguageType language) {
  if (language == LanguageType::Chinese) return "zh-CN";
  return language == LanguageType::English ? "en-US" : "";
}

/// One incomplete entry voids the whole table.
std::map<std::wstring, std::wstring> readTranslations(const Tree& table) {
  std::map<std::wstring, std::wstring> translations;
  const Tree* entries = findChild(table, "Translation");
  if (!entries) return {};
  for (const auto& [name, entry] : *entries) {
    if (name != "entry") continue;
    std::wstring key, value;
    if (!readTreeValue(entry, "Key", key) || !readTreeValue(entry, "Value", value)) return {};
    translations.emplace(key, value);
  }
  return translations;
}

}  // namespace

LanguageTools* LanguageTools::Instance() {
  static LanguageTools instance;
  if (!instance.loaded_) {
    instance.Load(getUserAppFolder() / kFolderName / "current", getModuleDirectory() / kFolderName);
  }
  return &instance;
}

void LanguageTools::Load(const Path& selectionFile, const Path& tablesFolder) {
  const std::lock_guard lock(loadMutex_);
  if (loaded_) return;
  const Path file = tablesFolder / languageName(selectLanguage(selectionFile));
  Tree table;
  if (!isFile(file) || !loadPropertyTree(file, table, Storage::Enciphered)) return;
  translations_ = readTranslations(table);
  loaded_ = true;
}

std::wstring LanguageTools::Translate(const std::wstring& key) const {
  if (!loaded_) return kMissing;
  const auto found = translations_.find(key);
  return found == translations_.end() ? kMissing : found->second;
}

std::wstring translate(const std::wstring& key) {
  return LanguageTools::Instance()->Translate(key);
}

}  // namespace quiltmere
