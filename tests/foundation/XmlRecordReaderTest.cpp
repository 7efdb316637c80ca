/*
 * Checks a reader that takes XML from a stream and hands over chosen elements as records while it
 * reads. The tree from the whole-text parser is the reference: what is handed over and what is
 * left behind must together match it. Further tests cover cut and malformed input, limits on depth
 * and held nodes, and reading through an enciphered container. The cost test makes its document on
 * the fly, so that the memory measured is that of the reader.
 */
#include <sstream>
#include <streambuf>

#include <gmock/gmock.h>

#include "foundation/storage/Container.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/TreeText.h"
#include "foundation/text/XmlRecordReader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SampleFacts.h"
#include "tests/support/Samples.h"

namespace quiltmere {
namespace {

/// What the whole-text parser gives: the reference that the stream reader must match.
std::optional<Tree> parsedWhole(const std::string& text) {
  // The reference is the parsed tree after clearInnerNodeData, not what parseXml returns;
  // comparing with the bare parser would be a different test.
  auto tree = parseXml(text);
  if (tree) clearInnerNodeData(*tree);
  return tree;
}

// The reader is taken by value, so a test can pass one with callbacks and limits set up, and this
// function reads with its own copy.
std::optional<Tree> readStream(const std::string& text,
                               XmlRecordReader reader = XmlRecordReader()) {
  std::istringstream input(text);
  return reader.Read(input);
}

std::string describe(const Tree& tree, int depth = 0) {
  // The brackets make blanks and line breaks at the ends of a text visible, and the indent shows
  // the level, so a difference can be read from the failure message.
  std::string text = "[" + tree.data() + "]\n";
  for (const auto& [key, child] : tree) {
    text += std::string(2 * (depth + 1), ' ') + key + describe(child, depth + 1);
  }
  return text;
}

TEST(XmlRecordReader, GivesTheTreeThatTheWholeTextParserGives) {
  // Some of these are not well-formed XML: a second root, text outside the root, an unknown
  // entity, the reference "&#1a;", an empty document. The reader must accept them with the same
  // result as the parser, not be stricter.
  const char* const documents[] = {
      "<a>  x  </a>",
      "<a>   </a>",
      "<a>\r\n\t</a>",
      "<a> lead<b>in</b> trail </a>",
      "<a>&lt;&gt;&amp;&apos;&quot;&unknown; &amp &#65;&#x42;&#x4e2d;&#128512;&#1a;</a>",
      "<a><![CDATA[ <raw> &amp; ]]> and <![CDATA[]]>more</a>",
      "<a>text<!-- note --></a>",
      "<!-- before --><a/><!--after-->",
      "<a x='1' y=\"&lt;2&gt;\" z = 'it&apos;s'  >t</a>",
      "<a x=\"1\"w=\"2\"/>",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a><?pi anything?>v</a>",
      "<!DOCTYPE a [ <!ENTITY e \"[x]\"> ]><a>v</a><!other stuff>",
      "\xEF\xBB\xBF<a>\xE4\xB8\xAD\xE6\x96\x87</a>",
      "<a/><b>second root</b>",
      "<Block><Photo><Id>1</Id><Path>  C:\\p q\\1.jpg </Path></Photo>\n\t<Photo/></Block>",
      "<a><b><c><d><e>deep</e></d></c></b></a>",
      "<a>\n</a>\n\n",
      "<![CDATA[top]]><a/>",
      "",
  };
  for (const char* text : documents) {
    const auto whole = parsedWhole(text);
    ASSERT_TRUE(whole) << text;
    const auto streamed = readStream(text);
    ASSERT_TRUE(streamed) << text;
    EXPECT_EQ(describe(*streamed), describe(*whole)) << text;
  }
}

// A text read from another's document may hold any byte ("&#0;" gives a zero): what is written of
// it must read back whole, or a later save would leave a document that stops at the byte.
TEST(XmlRecordReader, EveryByteOfAWrittenTextReadsBack) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string text = std::string("a") + static_cast<char>(byte) + "b";
    Tree document;
    document.add_child("Root.e", Tree(text));
    // The same byte is tried in an attribute too, where other characters need escaping than in
    // element text.
    document.put("Root.f.<xmlattr>.name", text);
    const std::string written = formatXml(document);
    for (const auto& read : {parsedWhole(written), readStream(written)}) {
      ASSERT_TRUE(read) << byte;
      // The default is empty, so a lost element or attribute fails the comparison instead of
      // throwing.
      EXPECT_EQ(read->get("Root.e", ""), text) << byte;
      EXPECT_EQ(read->get("Root.f.<xmlattr>.name", ""), text) << byte;
    }
  }
}

TEST(XmlRecordReader, HandsOverRecordsAndLeavesTheRestAsTheWholeTree) {
  const std::string text =
      "<Block><Name>n</Name><Groups>\n"
      "  <Group><Id>1</Id><Photo a='1'><P> x </P></Photo><Photo><P>y</P></Photo><Size>3</Size>"
      "</Group>\n"
      "  <Group><Id>2</Id></Group>\n"
      "</Groups><Groups><Group><Photo>not a record here</Photo></Group></Groups></Block>";
  std::vector<std::string> handed;
  XmlRecordReader reader;
  // A Photo lies inside a Group that is a record as well. It is handed over when it ends and is
  // then gone from the group, so the first group arrives later with only its Id and Size.
  reader.OnRecord({"Block", "Groups", "Group", "Photo"},
                  [&](Tree& photo) { handed.push_back("photo" + describe(photo)); });
  reader.OnRecord({"Block", "Groups", "Group"},
                  [&](Tree& group) { handed.push_back("group" + describe(group)); });
  const auto skeleton = readStream(text, reader);
  ASSERT_TRUE(skeleton);

  // The reference: the whole tree, with each record moved out of it in document order.
  Tree whole = *parsedWhole(text);
  // get_child finds the first Groups only. The second one holds no records and must stay in the
  // skeleton with its Group and Photo.
  Tree& firstGroups = whole.get_child("Block.Groups");
  std::vector<std::string> expected;
  for (auto& [key, group] : firstGroups) {
    // Erasing returns the next position, so the iterator is advanced by hand only where nothing
    // was erased.
    for (auto it = group.begin(); it != group.end();) {
      if (it->first != "Photo") {
        ++it;
        continue;
      }
      expected.push_back("photo" + describe(it->second));
      it = group.erase(it);
    }
    expected.push_back("group" + describe(group));
  }
  firstGroups.clear();
  EXPECT_EQ(handed, expected);
  EXPECT_EQ(describe(*skeleton), describe(whole));
}

TEST(XmlRecordReader, DropsALaterNamesakeOnTheWayToRecordsWhenAsked) {
  // The first l gives record 1. The second and the empty third are later namesakes on the path, so
  // each is reported once and dropped whole: items 2 and 3 are never handed over, and only the
  // first l and m remain.
  const std::string text = "<a><l><i>1</i></l><m/><l><i>2</i><i>3</i><n><i/></n></l><l/></a>";
  XmlRecordReader reader;
  std::vector<std::string> records;
  std::vector<std::string> dropped;
  reader.OnRecord({"a", "l", "i"}, [&](Tree& record) { records.push_back(record.data()); });
  reader.DropLaterNamesakes([&](const std::string& name) { dropped.push_back(name); });
  const auto rest = readStream(text, reader);
  ASSERT_TRUE(rest);
  EXPECT_THAT(records, testing::ElementsAre("1"));
  EXPECT_THAT(dropped, testing::ElementsAre("l", "l"));
  EXPECT_EQ(describe(*rest), describe(*parsedWhole("<a><l/><m/></a>")));
}

TEST(XmlRecordReader, RefusesEveryCutAndMalformedDocument) {
  const test::LogCapture log;
  const std::string complete =
      "<a x='1'><?pi?><b>t&amp;</b><!--c--><![CDATA[d]]><!DOCTYPE [x]><e/></a>";
  // The whole text must be accepted first; otherwise every cut below could fail for a reason other
  // than the cut.
  ASSERT_TRUE(readStream(complete));
  // The length starts at 1 because an empty document is accepted. The longest cut lacks just the
  // final ">".
  for (std::size_t length = 1; length < complete.size(); ++length) {
    EXPECT_FALSE(readStream(complete.substr(0, length))) << complete.substr(0, length);
  }
  const char* const malformed[] = {
      "text<a/>",          "<a>x</b>",    "<a x=1/>", "<a x></a>",
      "<a>&#x110000;</a>", "<a>&#12</a>", "<>x</>",   "<a/ >",
  };
  for (const char* text : malformed) EXPECT_FALSE(readStream(text)) << text;
  // A zero byte ends the document where the whole-text parser stops too.
  EXPECT_EQ(describe(*readStream(std::string("<a/>\0<b>", 8))), describe(*parsedWhole("<a/>")));
}

TEST(XmlRecordReader, BoundsDepthWithoutRecursionAndCountsOnlyWhatItHolds) {
  const test::LogCapture log;
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<n>";
    for (int i = 0; i < depth; ++i) text += "</n>";
    return text;
  };
  // The deepest permitted document passes and one level more does not, which pins the limit from
  // both sides.
  EXPECT_TRUE(readStream(nested(kMaxXmlDepth)));
  EXPECT_FALSE(readStream(nested(kMaxXmlDepth + 1)));
  // A reader that called itself for each level could run out of stack here before it refused.
  EXPECT_FALSE(readStream(nested(1'000'000)));

  // 1,000 items of three nodes each (element, attribute holder, attribute).
  std::string list = "<l>";
  for (int i = 0; i < 1000; ++i) list += "<i k='" + std::to_string(i) + "'/>";
  list += "</l>";
  // The items and their root make 3,001 nodes, more than the ceiling of 2,000, and without a
  // record path all of them would be held.
  EXPECT_FALSE(readStream(list, XmlRecordReader(2000)));
  // Long texts fill the memory of many nodes: 1,000 short nodes' worth is 500 kB.
  EXPECT_TRUE(readStream("<l>" + std::string(50'000, 'x') + "</l>", XmlRecordReader(1000)));
  EXPECT_FALSE(readStream("<l>" + std::string(200'000, 'x') + "</l>", XmlRecordReader(1000)));
  EXPECT_FALSE(readStream("<l a='" + std::string(200'000, 'x') + "'/>", XmlRecordReader(1000)));
  // The same list passes under a ceiling of 10, since each item of three nodes is released once it
  // has been handed over.
  XmlRecordReader streaming(10);
  int items = 0;
  streaming.OnRecord({"l", "i"}, [&](Tree&) { ++items; });
  EXPECT_TRUE(readStream(list, streaming));
  EXPECT_EQ(items, 1000);
}

/// A document of `count` records made as it is read, so that its text is never in memory.
class GeneratedDocument : public std::streambuf {
 public:
  explicit GeneratedDocument(int count) : count_(count) {}

 protected:
  // Called whenever the last chunk is used up. With a count of 2 the calls give the opening tags,
  // record 1, record 2, the closing tags and then the end of the file.
  int_type underflow() override {
    if (next_ > count_ + 1) return traits_type::eof();
    if (next_ == 0) {
      chunk_ = "<Block><Photos>\n";
    } else if (next_ <= count_) {
      const std::string id = std::to_string(next_);
      chunk_ = "\t<Photo id='" + id + "'><Path>D:/flight/IMG_" + id +
               ".JPG</Path><Pose><Center><x>500123.25</x><y>5000456.5</y><z>312.75</z></Center>"
               "</Pose><Note><![CDATA[ free text ]]></Note></Photo>\n";
    } else {
      chunk_ = "</Photos></Block>";
    }
    ++next_;
    // The stream reads directly from chunk_, so it must stay unchanged until the next call; by
    // then all of it has been read.
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
    // The conversion keeps a character with the high bit set from being mistaken for the end of
    // the file.
    return traits_type::to_int_type(chunk_[0]);
  }

 private:
  int count_;
  int next_ = 0;
  std::string chunk_;
};

TEST(XmlRecordReader, HoldsOneRecordAtATimeOfALargeDocument) {
  constexpr int kPhotos = 300'000;  // about 60 MB of text, some 3 million nodes
  constexpr double kPeakBoundMegabytes = 8;
  GeneratedDocument source(kPhotos);
  std::istream input(&source);
  XmlRecordReader reader;
  int photos = 0;
  double lastX = 0;
  reader.OnRecord({"Block", "Photos", "Photo"}, [&](Tree& photo) {
    ++photos;
    // The record is valid only within the call as far as this test relies on it, so the value is
    // copied out.
    lastX = photo.get<double>("Pose.Center.x");
  });
  std::optional<Tree> skeleton;
  // The skeleton is declared outside, because the result is needed after the measured call.
  const test::Cost cost = test::measure([&] { skeleton = reader.Read(input); });
  ASSERT_TRUE(skeleton);
  EXPECT_EQ(photos, kPhotos);
  EXPECT_EQ(lastX, 500123.25);
  // Photos itself stays in the skeleton; only the records under it are gone.
  EXPECT_TRUE(skeleton->get_child("Block.Photos").empty());
  if (test::kMemoryIsTheTests) {
    EXPECT_LT(cost.peakMegabytes, kPeakBoundMegabytes);
  }
  EXPECT_LT(cost.seconds, 30);
}

TEST(XmlRecordReader, ReadsThroughTheEncipheredContainer) {
  const std::string text = "<a><b> one </b><b>two</b></a>";
  std::istringstream file(*encipher(text));
  // The filtering stream deciphers as the reader pulls, so the reader needs to know nothing of the
  // container.
  Filtering_IStream input(file);
  XmlRecordReader reader;
  std::vector<std::string> texts;
  reader.OnRecord({"a", "b"}, [&](Tree& b) { texts.push_back(b.data()); });
  ASSERT_TRUE(reader.Read(input));
  EXPECT_THAT(texts, testing::ElementsAre(" one ", "two"));

  const test::LogCapture log;
  // The same text without the container must make the read fail, not be taken as plain XML.
  std::istringstream notAContainer(text);
  Filtering_IStream refused(notAContainer);
  EXPECT_FALSE(XmlRecordReader().Read(refused));
}

TEST(SampleXmlRecordReader, GivesTheWholeTreeOfARealDocument) {
  SKIP_WITHOUT_SAMPLE("blocks");
  test::forEachBlockDocument([](const Path& source) {
    const auto text = readFileAtMost(source, kAnySize);
    ASSERT_TRUE(text);
    const auto whole = parsedWhole(*text);
    ASSERT_TRUE(whole);
    // The ceiling is lifted here so that the size of a sample cannot cause a refusal by the
    // reader.
    const auto streamed = readStream(*text, XmlRecordReader(kAnySize));
    ASSERT_TRUE(streamed);
    // The trees are compared directly, so a failure does not print a whole document.
    EXPECT_TRUE(*streamed == *whole);
  });
}

}  // namespace
}  // namespace quiltmere
