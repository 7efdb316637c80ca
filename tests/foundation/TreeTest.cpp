/*
 * Checks how trees of text nodes are filled, read, parsed and written. Values go through a tree
 * and back, and one list of fields serves both directions. The parsers must refuse documents that
 * nest too deeply or build too many nodes, and do so at a bounded cost. The streaming XML writer
 * is held to the text of formatXml, which serves as the reference, and the JSON writer to literal
 * texts.
 */
#include <algorithm>
#include <fstream>
#include <sstream>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/optional/optional_io.hpp>
#include <boost/property_tree/json_parser/error.hpp>
#include <gmock/gmock.h>

#include "General/Common/JsonWriter.h"
#include "foundation/text/TreeFields.h"
#include "foundation/text/TreeText.h"
#include "foundation/text/TreeTime.h"
#include "foundation/text/TreeVectors.h"
#include "foundation/text/XmlStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SampleFacts.h"
#include "tests/support/Samples.h"
#include "tests/support/TempFolder.h"

namespace quiltmere {
namespace {

Tree leaf(const std::string& text) {
  Tree tree;
  addTreeValue(tree, "v", text);
  return tree;
}

template <class T>
std::string textOf(const T& value) {
  Tree tree;
  addTreeValue(tree, "v", value);
  return tree.get_child("v").data();
}

std::string jsonOf(const Tree& tree, bool pretty = false, bool escapeSlash = true) {
  std::ostringstream stream;
  write_json(stream, tree, pretty, escapeSlash);
  return stream.str();
}

TEST(TreeValues, HaveFixedTexts) {
  enum class Kind : std::int32_t { Seventh = 7 };
  // Seventeen significant digits for a double and nine for a float are enough to read back the
  // same value, which is why 0.1 does not stay "0.1".
  EXPECT_EQ(textOf(0.1), "0.10000000000000001");
  EXPECT_EQ(textOf(100.0), "100");
  EXPECT_EQ(textOf(1e21), "1e+21");
  EXPECT_EQ(textOf(0.1F), "0.100000001");
  // An eight-bit integer must be written as a number; taken as a character, 65 would give "A".
  EXPECT_EQ(textOf(std::uint8_t{65}), "65");
  EXPECT_EQ(textOf(true), "true");
  EXPECT_EQ(textOf(Kind::Seventh), "7");
  EXPECT_EQ(textOf(Time({2020, 12, 5}, {1, 55, 25})), "2020-12-05T01:55:25");
  EXPECT_EQ(textOf(Time()), "");
}

TEST(TreeValues, FailedReadsLeaveTheValueExceptThatDoublesBecomeNaN) {
  int integer = 5;
  double real = 5;
  bool flag = false;
  std::wstring text;
  boost::optional<int> optional = 5;

  EXPECT_FALSE(readTreeValue(leaf("4.2"), "v", integer));
  // The path "v." asks for an unnamed child of v, which a leaf does not have, so the 1 stored in v
  // itself must not be found.
  EXPECT_FALSE(readTreeValue(leaf("1"), "v.", real));
  EXPECT_FALSE(readPtreeValue(leaf("x"), "v", optional));
  // The three values still hold their initial 5 each; a failed read that had touched one of them
  // would change the sum.
  EXPECT_EQ(integer + real + *optional, 15);
  EXPECT_FALSE(readTreeValue(leaf("abc"), "v", real));
  EXPECT_TRUE(std::isnan(real));
  // The empty path stands for the tree itself, whose own text is empty because leaf() stores the 1
  // in a child. Empty text reads successfully as no value, unlike the "x" above, which fails and
  // leaves the 5.
  EXPECT_TRUE(readPtreeValue(leaf("1"), "", optional));
  EXPECT_EQ(optional, boost::none);

  EXPECT_FALSE(readTreeValue(leaf("TRUE"), "v", flag) || readTreeValue(leaf("2"), "v", flag));
  EXPECT_TRUE(readTreeValue(leaf(" 1 "), "v", flag) && flag);
  EXPECT_TRUE(readTreeValue(leaf("\t Café \r\n"), "v", text));
  EXPECT_EQ(text, L"Café");
}

TEST(TreeValues, TimesAreReadOnlyWhenTheyExist) {
  EXPECT_TRUE(parseIsoTime("2020-12-25 10:55:25") == Time({2020, 12, 25}, {10, 55, 25}));
  // The last two have the right shape but name no real time: 30 February does not exist, and the
  // hour has too many digits for an integer to hold.
  for (const char* text : {"", "12", "2020-02-30T00:00:00", "2020-12-25T99999999999999:00:00"}) {
    EXPECT_FALSE(parseIsoTime(text)) << text;
  }
}

struct Station {
  std::wstring name;
  boost::optional<Eigen::Vector3d> position;
  std::vector<int> photos;
};

// Self is deduced as const Station when writing and as Station when reading, so the same lines
// either copy out of the station or fill it. A field added here is at once written and read.
template <class Fields, class Self>
void listFields(Fields& fields, Self& station) {
  fields.Required("Id.Name", station.name);
  fields("Id.Position", station.position);
  fields.List("Photos", "Photo", station.photos);
}

TEST(TreeFields, OneListServesBothDirections) {
  const Station written{L"北", Eigen::Vector3d(1, 2, 3), {4, 5}};
  Tree tree;
  FieldWriter writer(tree);
  listFields(writer, written);
  // "Id.Name" and "Id.Position" must share one Id node; a writer that appended a new node for each
  // path would give two.
  EXPECT_EQ(tree.count("Id"), 1U);
  EXPECT_EQ(tree.get_child("Id.Position.z").data(), "3");

  Station read;
  FieldReader reader(tree);
  listFields(reader, read);
  EXPECT_TRUE(reader.Complete());
  EXPECT_EQ(read.name, written.name);
  EXPECT_EQ(read.position, written.position);
  EXPECT_EQ(read.photos, written.photos);

  // Without Id the required name is missing, and the reader must report it. The position is
  // optional and would not do so by itself.
  tree.erase("Id");
  listFields(reader, read);
  EXPECT_FALSE(reader.Complete());
}

TEST(TreeText, RefusesNestingThatWouldOverflowTheStack) {
  const auto repeated = [](const std::string& text) {
    std::string all;
    for (int i = 0; i < 200'000; ++i) all += text;
    return all;
  };
  // Each piece leaves an element open although it may look closed: the "/>" or "</a>" lies in
  // text, an attribute, a comment, CDATA or a DOCTYPE. A depth check that took such marks for
  // closing ones would count no nesting and let the parser recurse 200,000 levels.
  for (const char* opening : {"<a>", "<a>/>", "<a b='/>'>", "<a><!--</a>-->", "<a><![CDATA[</a>]]>",
                              "<a=\"x>", "<a><!DOCTYPE a[></a>]>"}) {
    EXPECT_FALSE(parseXml(repeated(opening))) << opening;
  }
  // The bracket inside the string closes nothing, so each repetition opens one more array.
  EXPECT_FALSE(parseJson(repeated("[\"]\",")));
  // The opposite mistake: these documents are wide but flat. The ">" in an attribute, the "<d>" in
  // a comment and the "[" after an escaped quote must not count as nesting, or valid documents
  // would be refused.
  EXPECT_TRUE(parseXml("<r>" + repeated("<a b='>'/><c></c><!--<d>-->") + "</r>"));
  EXPECT_TRUE(parseJson("[" + repeated("\"\\\"[\",") + "0]"));
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string all;
  // The sizes below reach more than a hundred megabytes, so the room is reserved once instead of
  // being copied over and over as the text grows.
  all.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

// A tree costs a few hundred times its text: a document from outside that would build more nodes
// than the ceiling is refused for the cost of reading its text, and one of our own largest
// documents, just under it, stays under about a GB.
TEST(TreeText, BoundsTheNodesThatADocumentMayBuild) {
  constexpr double kMostSeconds = 3;
  constexpr double kMostRefusalMegabytes = 100;
  constexpr std::size_t kMiB = 1 << 20;
  const std::string name20(20, 'n');
  // Each such element takes 135 bytes: 45 of tags with two names, and 90 of text. Repeated
  // 1,048,576 times it stays below two million nodes, so only the length of names and texts can
  // lead to its refusal.
  const std::string leafOf20And90 = "<" + name20 + ">" + std::string(90, 't') + "</" + name20 + ">";
  const struct {
    const char* name;
    std::string text;
    bool json;
  } huge[] = {
      // What a job file of 66 KB inflates to, within the job files' own ceiling.
      {"elements", "<Job>" + repeated("<a/>", 16 * kMiB) + "</Job>", false},
      {"attributes", "<r>" + repeated("<a b='' c=''/>", kMiB) + "</r>", false},
      {"comments", "<r>" + repeated("<!---->", 4 * kMiB) + "</r>", false},
      // A tile index as large as an engine writes for a city.
      {"lists", "[" + repeated("[],", 5 * kMiB) + "0]", true},
      {"objects", "{" + repeated("\"a\":{},", 3 * kMiB) + "\"b\":0}", true},
      // Under the count of nodes, but long names and texts fill as much memory as more nodes.
      {"long names and texts", "<Job>" + repeated(leafOf20And90, kMiB) + "</Job>", false},
      {"one long text", "<Job>" + std::string(200 * kMiB, 'x') + "</Job>", false},
      {"one long string", "[\"" + std::string(200 * kMiB, 'x') + "\"]", true},
  };
  test::LogCapture log;
  for (const auto& c : huge) {
    SCOPED_TRACE(c.name);
    std::string error;
    // The text is built before the measurement starts, so the cost covers the refusal alone.
    const test::Cost cost =
        test::measure([&] { EXPECT_FALSE(c.json ? parseJson(c.text, &error) : parseXml(c.text)); });
    // Taking the log empties it, so each document has to report its own error and cannot pass on
    // that of the one before.
    EXPECT_THAT(log.Take(), testing::HasSubstr("[ERROR]"));
    if (c.json) {
      EXPECT_THAT(error, testing::HasSubstr("builds more than 2000000 nodes"));
    }
    EXPECT_LT(cost.seconds, kMostSeconds);
    EXPECT_LT(cost.peakMegabytes, kMostRefusalMegabytes);
  }

  // Photos of an AT, three nodes each.
  constexpr double kMostMegabytes = 1200;
  const std::string photo = "<Photo><Id>123456</Id><Path>D:/survey/DJI_0001.JPG</Path></Photo>";
  // 666,666 photos of three nodes make 1,999,998, and the root element makes 1,999,999, one below
  // two million.
  const std::string largest = "<Photos>" + repeated(photo, 666'666) + "</Photos>";
  const test::Cost cost = test::measure([&] { EXPECT_TRUE(parseXml(largest)); });
  if (test::kMemoryIsTheTests) {
    EXPECT_LT(cost.peakMegabytes, kMostMegabytes);
  }
}

TEST(TreeText, TheCeilingIsASettingAndCountsEveryNode) {
  const test::ScopedVariable ceiling("QUILTMERE_DOCUMENT_NODE_LIMIT", "1000");
  test::LogCapture log;
  // The root element, then its children.
  EXPECT_TRUE(parseXml("<r>" + repeated("<a/>", 999) + "</r>"));
  // With the root this makes 1,001 nodes, one too many.
  EXPECT_FALSE(parseXml("<r>" + repeated("<a/>", 1000) + "</r>"));
  // An element with attributes holds them in one node more.
  EXPECT_TRUE(parseXml("<r>" + repeated("<a b='1'/>", 333) + "</r>"));
  // Each element takes four nodes: itself, the holder and two attributes. 250 of them and the root
  // make 1,001.
  EXPECT_FALSE(parseXml("<r>" + repeated("<a b='1' c='2'/>", 250) + "</r>"));
  // A thousand values pass and a thousand and one do not, so the outer array takes no part of the
  // ceiling.
  EXPECT_TRUE(parseJson("[" + repeated("0,", 999) + "0]"));
  EXPECT_FALSE(parseJson("[" + repeated("0,", 1000) + "0]"));
  EXPECT_THAT(log.Text(), testing::HasSubstr("builds more than 1000 nodes"));
}

/// Gives the sink every element of `node` that holds only elements opened and closed, so that it
/// has to find out by itself which of them stay empty, and the others whole.
void streamChildren(XmlSink& sink, const Tree& node) {
  for (const auto& [key, child] : node) {
    // Keys that begin with "<" mark attributes, comments and text pieces rather than elements, and
    // such content cannot be given by Open and Close alone. An element with neither text nor
    // children passes this test too, so the sink sees an Open followed directly by a Close.
    const bool onlyElements =
        child.data().empty() && std::none_of(child.begin(), child.end(), [](const auto& item) {
          return !item.first.empty() && item.first.front() == '<';
        });
    if (onlyElements) {
      sink.Open(key);
      streamChildren(sink, child);
      sink.Close();
    } else if (child.empty()) {
      sink.Text(key, child.data());
    } else {
      // A structured binding cannot be captured by a lambda in C++17, so the child gets an
      // ordinary reference first.
      const Tree& element = child;
      writeRecord(sink, key, [&](Tree& record) { record = element; });
    }
  }
}

std::string streamedXml(const Tree& document, bool whole) {
  std::ostringstream text;
  XmlWriter writer(text);
  if (whole) {
    writeChildren(writer, document);
  } else {
    streamChildren(writer, document);
  }
  // Finish comes before the text is read, since the document is complete only after it.
  EXPECT_TRUE(writer.Finish());
  return text.str();
}

/// The text that the tree's own formatter gives, and that the streamed document must match.
void expectStreamsAsFormatted(const Tree& document) {
  const std::string formatted = formatXml(document);
  EXPECT_EQ(streamedXml(document, true), formatted);
  EXPECT_EQ(streamedXml(document, false), formatted);
  // The same calls into a builder must give back an equal tree. This shows that streamChildren
  // itself loses nothing, which a comparison of texts alone could hide.
  Tree built;
  TreeBuilder builder(built);
  streamChildren(builder, document);
  EXPECT_EQ(built, document);
}

Tree treeOf(std::initializer_list<std::pair<const char*, const char*>> leaves) {
  Tree tree;
  // add_child appends even when the key exists, so repeated keys stay separate and in order. It
  // also takes the key as a path, so a dot in it would make nested nodes.
  for (const auto& [key, text] : leaves) tree.add_child(key, Tree(text));
  return tree;
}

TEST(XmlWriter, WritesWhatTheTreesFormatterWrites) {
  Tree deep;
  Tree* inner = &deep;
  // Each step moves the pointer to the child just added, which gives a chain of 40 elements with
  // the text in the innermost one.
  for (int depth = 0; depth < 40; ++depth) inner = &inner->add_child("d", Tree());
  inner->data() = "bottom";
  Tree mixed("text before");
  mixed.add_child("child", Tree("1"));
  mixed.add_child("<xmltext>", Tree("loose & text"));
  mixed.add_child("<xmlcomment>", Tree(" a <comment> "));
  Tree attributes;
  attributes.add_child("<xmlattr>", treeOf({{"a", "1 < 2"}, {"b", "  "}, {"c", ""}}));
  Tree attributesAndText = attributes;
  attributesAndText.data() = "t";
  Tree attributesAndChild = attributes;
  attributesAndChild.add_child("x", Tree());
  // A second attribute holder: the writer must treat it as formatXml does, while the rebuilt tree
  // must still contain it.
  attributesAndChild.add_child("<xmlattr>", treeOf({{"ignored", "2"}}));
  Tree textPieces;
  textPieces.add_child("<xmltext>", Tree("one"));
  textPieces.add_child("<xmltext>", Tree(" "));

  const struct {
    const char* name;
    Tree element;
  } cases[] = {
      {"empty", Tree()},
      {"one blank", Tree(" ")},
      {"blanks", Tree("   ")},
      {"blanks around text", Tree("  a  ")},
      {"tabs and lines", Tree("\t\n")},
      {"entities", Tree("<a href=\"x\">&amp;'</a>")},
      {"UTF-8", Tree("Zürich 北京 \xF0\x9F\x93\xB7")},
      {"control characters", Tree(std::string("a\0b\x01\x1f\x7f\r", 7))},
      {"nested empty elements", treeOf({{"a", ""}, {"b", ""}})},
      {"deep", deep},
      {"text with elements", mixed},
      {"attributes only", attributes},
      {"attributes and text", attributesAndText},
      {"attributes and an element", attributesAndChild},
      {"text pieces", textPieces},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tree document;
    // The case stands between its parent and a later sibling, so that a wrong indent or line break
    // after it shows up as well.
    document.add_child("Root", Tree()).add_child("e", c.element);
    document.get_child("Root").add_child("after", Tree("x"));
    expectStreamsAsFormatted(document);
  }
  // A document may also have no element at all, or two at the top.
  expectStreamsAsFormatted(Tree());
  expectStreamsAsFormatted(treeOf({{"first", ""}, {"second", "2"}}));
}

/// Takes the first bytes and refuses the rest, as a full disk does.
class FillingBuffer : public std::streambuf {
 public:
  std::string taken;

 protected:
  // Returning less than was asked makes the ostream set its bad bit, which is how the writer can
  // learn of the failure.
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    const auto room = static_cast<std::streamsize>(kRoom - taken.size());
    taken.append(bytes, static_cast<std::size_t>(std::min(room, count)));
    return std::min(room, count);
  }
  // The buffer has no put area, so single characters arrive here; they must share the same limit.
  int_type overflow(int_type byte) override {
    const char character = traits_type::to_char_type(byte);
    return xsputn(&character, 1) == 1 ? byte : traits_type::eof();
  }

 private:
  static constexpr std::size_t kRoom = 100;
};

TEST(XmlWriter, TellsWhenTheStreamFailed) {
  // One element fits into the 100 bytes. A hundred do not, as "<Element>text</Element>" alone
  // takes 23 bytes.
  for (const std::size_t elements : {1, 100}) {
    FillingBuffer buffer;
    std::ostream stream(&buffer);
    XmlWriter writer(stream);
    writer.Open("Root");
    for (std::size_t i = 0; i < elements; ++i) writer.Text("Element", "text");
    // Root is still open at this point, and Finish has to succeed all the same when the stream
    // took everything.
    EXPECT_EQ(writer.Finish(), elements == 1) << elements;
    EXPECT_EQ(stream.good(), elements == 1);
  }
}

using SampleXmlWriter = testing::Test;

TEST_F(SampleXmlWriter, WritesADocumentOfAnotherProgramAsTheTreesFormatterDoes) {
  SKIP_WITHOUT_SAMPLE("blocks");
  test::forEachBlockDocument([](const boost::filesystem::path& source) {
    std::ifstream file(source.string());
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const auto document = parseXml(text);
    // A failed assertion leaves only the lambda, so the remaining documents are still checked.
    ASSERT_TRUE(document);
    expectStreamsAsFormatted(*document);
  });
}

TEST(JsonWriter, TypesAndEscapesLeaves) {
  const std::pair<std::string, std::string> cases[] = {
      {" 007 ", "7"},        {"1e3", "1000.0000000000000000"},
      {"null", "null"},      {"True", R"("True")"},
      {"\"12\"", R"("12")"}, {"", R"("")"},
      {"nan", R"("nan")"},   {"a/\\\"\t\n", R"("a\/\\\"\u0009\n")"},
      {"é测😀", "\"é测😀\""},  {"x\xFF", R"("x\u00FF")"}};
  // A leaf holds only text, so its type is judged from it: " 007 " becomes the number 7, while a
  // text in its own quotes, "12", stays a string. "True" is not the JSON word and stays a string
  // too. The byte FF is not UTF-8 and is written as the character of that number.
  for (const auto& [text, json] : cases) EXPECT_EQ(jsonOf(leaf(text)), "{\"v\":" + json + "}\n");
  EXPECT_EQ(jsonOf(leaf("a/b"), false, false), "{\"v\":\"a/b\"}\n");
}

TEST(JsonWriter, LaysOutArraysAndObjects) {
  Tree tree;
  // A path that ends in a dot adds a child without a name, and such children are the items of an
  // array. A single unnamed child with empty text stands for an array without items.
  addTreeValue(tree, "none.", "");
  addTreeValue(tree, "two.", 1);
  addTreeValue(tree, "two.", 2);
  addTreeValue(tree, "r", 3);
  EXPECT_EQ(jsonOf(tree), "{\"none\":[],\"two\":[1,2],\"r\":3}\n");
  EXPECT_EQ(jsonOf(tree, true),
            "{\n    \"none\":\n    [\n    ],\n    \"two\":\n    [\n        1,\n        2\n    ],\n"
            "    \"r\": 3\n}\n");
  // Now r has both the text "3" and a child. JSON has no form for a value that is also an object,
  // so the writer must throw rather than lose one of them.
  addTreeValue(tree, "r.child", 4);
  EXPECT_THROW(jsonOf(tree), boost::property_tree::json_parser::json_parser_error);
}

}  // namespace
}  // namespace quiltmere
