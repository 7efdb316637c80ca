/*
 * Writes small text files and checks how the reader works out their format, splits their lines and
 * lets a client override both. The format is settled when the reader is created, and records are
 * then drawn one by one until none is left.
 */
#include <gtest/gtest.h>

#include "General/Common/RefPtr.h"
#include "master/photo/POSReader.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

using Fields = std::vector<std::string>;

class PosFile : public testing::Test {
 protected:
  // The reference points into reader_, so the next call to Open makes it invalid.
  POSReader& Open(std::string_view content) {
    test::writeBytes(folder_ / "pos.txt", content);
    reader_ = POSReader::Create(toWide(folder_ / "pos.txt"));
    return *reader_;
  }
  std::vector<Fields> ReadAll() {
    std::vector<Fields> records;
    for (Fields fields; reader_->GetData(fields);) records.push_back(fields);
    return records;
  }

  // Declared before the reader, so the reader is destroyed first and the folder after it.
  test::TempFolder folder_;
  RefPtr<POSReader> reader_;
};

TEST_F(PosFile, IsReadInTheFormatOfItsFirstRecord) {
  // Outer blanks are trimmed, but two blanks inside a line enclose an empty field. A trailing
  // comma adds no field, while a leading one does. An empty line gives no fields if there are
  // delimiters and one empty field if there are none. A byte order mark does not hide the comment
  // sign behind it.
  const struct {
    const char* content;
    int ignored;
    Fields delimiters;
    std::vector<Fields> records;
  } cases[] = {{"# a\r\n // b\r\nname,x\r\nimg,1", 2, {","}, {{"name", "x"}, {"img", "1"}}},
               {" a;b,c\td  e \n", 0, {"\t", " ", ",", ";"}, {{"a", "b", "c", "d", "", "e"}}},
               {"a,b,\n\n,a\n", 0, {","}, {{"a", "b"}, {}, {"", "a"}}},
               {"Title\n# note\na,b\n", 1, {","}, {{"# note"}, {"a", "b"}}},
               {"a\n\nb", 0, {}, {{"a"}, {""}, {"b"}}},
               {"\xEF\xBB\xBF# a b\nx,y", 1, {","}, {{"x", "y"}}},
               {"", 0, {}, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const POSReader& reader = Open(c.content);
    EXPECT_EQ(reader.GetIgnoreLines(), c.ignored);
    EXPECT_EQ(reader.GetDelimiters(), c.delimiters);
    EXPECT_EQ(ReadAll(), c.records);
  }
}

TEST_F(PosFile, TakesTheClientsFormatAndSkipsLongDelimitersWhole) {
  POSReader& reader = Open("a,b\nimg，1::2:3\n");
  // Empty delimiters are dropped, and a list with nothing left changes nothing.
  reader.SetDelimiters({"", ""});
  EXPECT_EQ(reader.GetDelimiters(), Fields{","});
  reader.SetDelimiters({"，", "::", "", ":", "::"});
  // Duplicates go and the rest is sorted by bytes. The longer "::" must still win over ":" when
  // splitting, or "1::2" would give an empty field between 1 and 2.
  EXPECT_EQ(reader.GetDelimiters(), (Fields{":", "::", "，"}));
  reader.SetIgnoreLines(1);
  // A negative count is disregarded, so the 1 set before still skips "a,b".
  reader.SetIgnoreLines(-1);
  EXPECT_EQ(ReadAll(), (std::vector<Fields>{{"img", "1", "2", "3"}}));
}

TEST_F(PosFile, MustBeAFile) {
  EXPECT_EQ(POSReader::Create(toWide(folder_ / "missing.txt")), nullptr);
  EXPECT_EQ(POSReader::Create(toWide(folder_.Path())), nullptr);
}

}  // namespace
}  // namespace quiltmere::master
