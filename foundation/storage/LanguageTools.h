#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "foundation/platform/Path.h"

namespace quiltmere {

/// The table that turns the texts written in the code into the user's language. Safe on any thread.
class LanguageTools {
 public:
  enum class LanguageType : std::int32_t { Chinese = 0, English = 1 };

  /// What `Translate` gives for a key that the table lacks.
  static constexpr wchar_t kMissing[] = L"###";

  /// The table of this process: the one in "Languages" beside the executable that the file
  /// "Languages/current" of the per-user folder selects. Each call tries to load it until one has.
  static LanguageTools* Instance();

  /// Loads the selected table, unless one is loaded already. A missing selection is first made from
  /// the user's locale, and stored.
  void Load(const Path& selectionFile, const Path& tablesFolder);

  std::wstring Translate(const std::wstring& key) const;

 private:
  std::mutex loadMutex_;
  /// Set once the translations are complete; they never change afterwards.
  std::atomic<bool> loaded_{false};
  std::map<std::wstring, std::wstring> translations_;
};

/// Short for `LanguageTools::Instance()->Translate(key)`.
std::wstring translate(const std::wstring& key);

}  // namespace quiltmere
