/*
 * Checks how LanguageTools picks a translation table, remembers the choice in a selection file and
 * looks texts up. The tests write small enciphered tables into a temporary folder and load them
 * with new or reused objects. The last test compares the tables that lie beside the executable.
 */
#include <set>

#include <gmock/gmock.h>

#include "foundation/platform/Host.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/LanguageTools.h"
#include "foundation/storage/TreeFile.h"
#include "tests/support/TempFolder.h"

namespace quiltmere {
namespace {

class Translation : public testing::Test {
 protected:
  void writeTable(const char* language, const std::string& entries) {
    test::writeBytes(folder / language, *encipher("<Translation>" + entries + "</Translation>"));
  }

  static std::string entry(const std::string& key, const std::string& value) {
    return "<entry><Key>" + key + "</Key><Value>" + value + "</Value></entry>";
  }

  // Starts no process: a new LanguageTools has nothing loaded, so only the files in the folder
  // carry over from one call to the next.
  std::wstring translateInNewProcess(const char* locale) {
    const test::ScopedVariable variable("LC_ALL", locale);
    LanguageTools tools;
    tools.Load(selection, folder.Path());
    return tools.Translate(L"完成");
  }

  test::TempFolder folder;
  const Path selection = folder / "user/current";
};

TEST_F(Translation, TheLocaleChoosesOnceAndTheChoiceStays) {
  writeTable("zh-CN", entry("完成", "完成"));
  // The first entry wins over the second, and blanks around key and value are trimmed. The other
  // element is skipped.
  writeTable("en-US", "<other/>" + entry(" 完成\n", "Complete ") + entry("完成", "Second"));
  EXPECT_EQ(translateInNewProcess("de_DE.UTF-8"), L"Complete");
  // The first call stored English, so the Chinese locale no longer counts.
  EXPECT_EQ(translateInNewProcess("zh_CN.UTF-8"), L"Complete");
  test::writeBytes(selection, "damaged");
  // An unreadable selection is treated like none, and the locale chooses again.
  EXPECT_EQ(translateInNewProcess("zh_CN.UTF-8"), L"完成");
  test::writeBytes(selection,
                   *encipher("<LanguageTools><LanguageType>7</LanguageType></LanguageTools>"));
  // A selection that names an unknown language does not fall back to the locale; texts come out as
  // ###.
  EXPECT_EQ(translateInNewProcess("C"), L"###");
}

TEST_F(Translation, AMissingTableIsTriedAgainAndAnIncompleteOneIsVoid) {
  const test::ScopedVariable locale("LC_ALL", "C");
  LanguageTools tools;
  tools.Load(selection, folder.Path());
  EXPECT_EQ(tools.Translate(L"完成"), L"###");
  writeTable("en-US", entry("完成", "Complete"));
  // The same object is loaded again, so a failed load must not be remembered as done.
  tools.Load(selection, folder.Path());
  EXPECT_EQ(tools.Translate(L"完成"), L"Complete");

  // One entry without a value voids the whole table, even the complete entry before it.
  writeTable("en-US", entry("完成", "Complete") + "<entry><Key>k</Key></entry>");
  EXPECT_EQ(translateInNewProcess("C"), L"###");
}

TEST(ShippedTables, HaveTheSameKeysEachOnce) {
  const auto keysOf = [](const char* language) {
    Tree table;
    // EXPECT, not ASSERT, because an ASSERT returns without a value and cannot stand in a lambda
    // that returns the keys.
    EXPECT_TRUE(loadPropertyTree(getModuleDirectory() / "Languages" / language, table,
                                 Storage::Enciphered));
    std::set<std::string> keys;
    for (const auto& [name, entry] : table.get_child("Translation")) {
      if (name != "entry") continue;
      const std::string key = entry.get_child("Key").data();
      // insert reports false for a key that is already there, which catches duplicates.
      EXPECT_TRUE(keys.insert(key).second) << key;
      EXPECT_NE(entry.get_child("Value").data(), "") << key;
    }
    return keys;
  };
  EXPECT_EQ(keysOf("en-US"), keysOf("zh-CN"));
}

}  // namespace
}  // namespace quiltmere
