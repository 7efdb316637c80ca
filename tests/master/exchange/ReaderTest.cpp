/*
 * Feeds XML texts to the block exchange reader and checks the Document that comes out. The fixture
 * writes a text to a file, because the reader is created from a path, and its helpers narrow the
 * result from document to block to photo. A failed parse becomes an empty optional: tests of bad
 * input look for that, while the narrowing helpers throw on it and so fail their test. Larger
 * inputs are generated, to hold parsing to limits of time and memory and to compare tie points
 * handed to a sink with those of a whole parse.
 */
#include <boost/optional/optional_io.hpp>
#include <gmock/gmock.h>

#include "General/Common/RefPtr.h"
#include "foundation/text/Text.h"
#include "master/exchange/BlockExchangeXMLReader.h"
#include "master/exchange/DocumentWriter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/Samples.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

using namespace BlocksExchange;
using testing::HasSubstr;

class Reading : public testing::Test {
 protected:
  // The file name tests the path handling too: it has a character beyond ASCII, and %41 would turn
  // into A if the path were taken for a URL and decoded.
  std::optional<Document> parse(const std::string& xml) {
    test::writeBytes(folder / "块 %41.xml", xml);
    const RefPtr<BlockExchangeXMLReader> reader =
        BlockExchangeXMLReader::Create(folder / "块 %41.xml");
    if (!reader->Parse()) return std::nullopt;
    return reader->GetDocument();
  }

  // A failed parse makes value() throw and a missing block makes at(0) throw, so the test fails
  // there instead of reading an element that does not exist. The attributes go on the root
  // element, where the version is given.
  Block parseBlock(const std::string& content, const std::string& attributes = "") {
    return parse("<BlocksExchange " + attributes + "><Block>" + content +
                 "</Block></BlocksExchange>")
        .value()
        .Blocks.at(0);
  }

  // Returns a copy, since the block that holds the photo is a temporary gone at the end of the
  // statement.
  BlocksExchange::Photo parsePhoto(const std::string& content, const std::string& attributes = "") {
    return parseBlock(
               "<Photogroups><Photogroup><Photo>" + content + "</Photo></Photogroup></Photogroups>",
               attributes)
        .Photogroups.at(0)
        .Photos.at(0);
  }

  test::TempFolder folder;
  test::LogCapture log;
};

TEST_F(Reading, EveryElementSurvivesReadingAndWriting) {
  // The sample has to be in exactly the form the writer gives, down to blanks and the spelling of
  // numbers, since the comparison is by bytes. An element missing from the sample is not covered
  // here.
  const std::string xml =
      test::readBytes(test::sourceFolder() / "tests/master/exchange/every-element.xml");
  EXPECT_EQ(formatDocument(parse(xml).value()), xml);
}

TEST_F(Reading, TheVersionChoosesThePose) {
  const auto centre = [](int x) { return concat("<Center><x>", x, "</x></Center>"); };
  const std::string pose = "<Pose><Metadata>" + centre(2) + "</Metadata>" + centre(1) + "</Pose>";
  const std::string navigation = "<Navigation>" + centre(4) + "</Navigation>";
  const std::string all = pose + "<AT>" + centre(3) + "</AT>" + navigation;
  // Every source has its own x, so the number read tells where the pose came from: 1 is Pose, 2
  // its Metadata, 3 AT, 4 Navigation, and 0 means that none is expected. With version 1.5 the AT
  // wins over the Pose. A version that is no number, with a blank AT, falls through to Navigation.
  // In the last row a Pose with nothing but Metadata and line breaks gives metadata and no pose.
  const struct {
    std::string attributes, content;
    double pose, metadata;
  } cases[] = {{"", all, 1, 2},
               {"VERSION='3.0'", all, 1, 0},
               {"version='1.5'", all, 3, 0},
               {"version='old'", "<AT> </AT>" + navigation, 4, 0},
               {"", "<Pose>\n<Metadata>" + centre(2) + "</Metadata>\n</Pose>", 0, 2}};
  for (const auto& c : cases) {
    const auto photo = parsePhoto(c.content, c.attributes);
    EXPECT_EQ(photo.Pose ? photo.Pose->Center.x() : 0, c.pose) << c.attributes;
    EXPECT_EQ(photo.PoseMetadata ? photo.PoseMetadata->Center.x() : 0, c.metadata) << c.attributes;
    // The comparison above takes a missing pose for x = 0, so presence is checked by itself.
    EXPECT_EQ(photo.Pose.has_value(), c.pose != 0);
  }
}

TEST_F(Reading, AHeadingOverrulesTheMatrixAlsoAfterMetadata) {
  const auto photo = parsePhoto(
      "<Pose><Metadata><SRSId>1</SRSId></Metadata><x>9</x><Rotation><M_00>7</M_00>"
      "<Heading>90</Heading><Pitch>0</Pitch><Roll>0</Roll></Rotation></Pose>");
  // A heading of 90 turns the x axis (1, 0, 0) into (0, 1, 0) and leaves z alone. Had M_00 won,
  // the first entry would be 7. The comparison is approximate because the cosine of a right angle
  // does not come out as exactly 0 in floating point.
  Eigen::Matrix3d quarterTurn;
  quarterTurn << 0, -1, 0, 1, 0, 0, 0, 0, 1;
  EXPECT_TRUE(photo.Pose->Rotation->isApprox(quarterTurn));
  EXPECT_EQ(photo.Pose->Center.x(), 0) << "an x counts only inside a Center";
  // The rotation comes after the closed Metadata, so it must not end up there.
  EXPECT_FALSE(photo.PoseMetadata->Rotation);
}

TEST_F(Reading, TextInPiecesIsConvertedWhole) {
  // Comments, character references and CDATA split a text into several pieces. NearDepth joins to
  // "+12.5e1 m", which is 125 once the blank in front and the unit behind are passed over;
  // converting piece by piece would give something else. FarDepth has no digits and becomes 0, as
  // does the height that is left out.
  const auto photo = parsePhoto(
      "<ID>1<!-- -->2</ID><NearDepth> +1&#50;.5<![CDATA[e1]]> m</NearDepth><FarDepth>far</FarDepth>"
      "<ExifData><Make>A&amp;B</Make><ImageDimensions><Width>6</Width></ImageDimensions></"
      "ExifData>");
  EXPECT_EQ(photo.Id, 12);
  EXPECT_EQ(photo.NearDepth, 125.0);
  EXPECT_EQ(photo.FarDepth, 0.0);
  EXPECT_EQ(*photo.ExifData->Make, "A&B");
  EXPECT_EQ(*photo.ExifData->ImageDimensions, Eigen::Vector2d(6, 0));
}

TEST_F(Reading, ImageSizesOfEarlierExportsAreRead) {
  // The sizes stand in x and y here, where the test above has a Width.
  const auto photo = parsePhoto(
      "<ExifData><ImageDimensions><x>6000</x><y>4000</y></ImageDimensions>"
      "<PixelDimensions><x>0.5</x><y>0.25</y></PixelDimensions></ExifData>");
  EXPECT_EQ(*photo.ExifData->ImageDimensions, Eigen::Vector2d(6000, 4000));
  EXPECT_EQ(*photo.ExifData->PixelDimensions, Eigen::Vector2d(0.5, 0.25));
}

TEST_F(Reading, IsLenientAboutWhatOtherProgramsWrite) {
  const Block block = parseBlock(
      "<Name>a</Name><Unknown><NAME>𠮷</NAME></Unknown><Photogroup><Photo/></Photogroup>"
      "<ControlPoints><ControlPoint><Category>Vertical</Category><CheckPoint>TRUE</CheckPoint>"
      "</ControlPoint><ControlPoint><CheckPoint>1</CheckPoint></ControlPoint></ControlPoints>");
  // Element names match in any case, and an unknown element does not hide what is inside it: the
  // NAME within Unknown is appended to the block's name. Its character takes four bytes in UTF-8
  // and two units where wchar_t has 16 bits.
  EXPECT_EQ(block.Name, L"a𠮷");
  // A Photogroup directly in the Block, without Photogroups around it, is not taken.
  EXPECT_TRUE(block.Photogroups.empty());
  const auto& points = block.ControlPoints->Points;
  // TRUE counts as true in capitals, but 1 does not.
  EXPECT_TRUE(points.at(0).CheckPoint && !points.at(1).CheckPoint);
  // A vertical control point says nothing about the horizontal, hence NaN there, while accuracies
  // not given are otherwise 0.01.
  EXPECT_TRUE(std::isnan(points[0].HorizontalAccuracy));
  EXPECT_EQ(points[0].VerticalAccuracy, 0.01);
  EXPECT_EQ(points[1].HorizontalAccuracy, 0.01);
}

// Coordinates near 4,500 km from the earth's centre, written with 15 digits, lie close to halfway
// between two doubles: a detour through a wider type rounds some of them the wrong way.
TEST_F(Reading, NumbersBecomeTheNearestDouble) {
  // The hexadecimal literals fix the bits, so the comparison can be exact. " +0.1" has a blank and
  // a plus sign, neither of which std::from_chars accepts. The last three rows are the smallest
  // and the largest subnormal number and the largest finite double.
  const struct {
    const char* text;
    double nearest;
  } cases[] = {
      {"4484518.97328156", 0x1.11b69be4a3ebdp+22},
      {"551052.60268163", 0x1.0d1193492afc5p+19},
      {"4487169.36899766", 0x1.11e00579da85dp+22},
      {"-4483987.625103", -0x1.11ae4e801b003p+22},
      {" +0.1", 0x1.999999999999ap-4},
      {"5e-324", 0x0.0000000000001p-1022},
      {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
      {"1.7976931348623157e308", 0x1.fffffffffffffp+1023},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Block block = parseBlock(concat("<TiePoints><TiePoint><Position><x>", c.text,
                                          "</x></Position></TiePoint></TiePoints>"));
    EXPECT_EQ(block.TiePoints->Points.at(0).Position->x(), c.nearest);
  }
}

TEST_F(Reading, ReadsNoOtherFileAndExpandsNoEntityBomb) {
  test::writeBytes(folder / "secret", "secret");
  const auto withEntities = [](const std::string& declarations) {
    return "<!DOCTYPE BlocksExchange [" + declarations +
           "]><BlocksExchange><Block><Name>&e9;</Name></Block></BlocksExchange>";
  };
  const auto external =
      parse(withEntities(concat("<!ENTITY e9 SYSTEM '", folder / "secret", "'>")));
  // Refusing the document and leaving the name empty are both fine; the content of the other file
  // must not show up.
  EXPECT_TRUE(!external || external->Blocks.at(0).Name.empty());

  std::string bomb = "<!ENTITY e0 'boom'>";
  // Each level refers ten times to the one below, so e9 stands for 10^9 times "boom", 4 GB of text
  // from a declaration of a few hundred bytes.
  for (int level = 1; level <= 9; ++level) {
    std::string tenfold;
    for (int i = 0; i < 10; ++i) tenfold += concat("&e", level - 1, ';');
    bomb += concat("<!ENTITY e", level, " '", tenfold, "'>");
  }
  EXPECT_FALSE(parse(withEntities(bomb)));
}

// Entities may give 1 MiB of text in all, and elements nest 256 deep, so that a document of a few
// MB parses in well under a second and a few MB of memory.
TEST_F(Reading, SmallDocumentsStaySmall) {
  constexpr double kMostSeconds = 3;
  constexpr double kMostMegabytes = 300;
  const auto repeated = [](const std::string& text, std::size_t times) {
    std::string all;
    all.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) all += text;
    return all;
  };
  // The text grows to length times references: 63,000 x 990 is some 62 MB from a file of under 70
  // KB, whereas 1000 x 1000 stays just below 1 MiB, which is 1,048,576 bytes.
  const auto withEntity = [&](std::size_t length, std::size_t references) {
    return "<!DOCTYPE BlocksExchange [<!ENTITY e '" + std::string(length, 'x') +
           "'>]><BlocksExchange><Block><Description>" + repeated("&e;", references) +
           "</Description></Block></BlocksExchange>";
  };
  // The default attribute reaches the same 62 MB without any entity, as all 990 blocks are given
  // it. The row of 250 elements comes to a depth of 253 with the root, Block and Name, still
  // within 256.
  const struct {
    const char* name;
    std::string xml;
    bool parses;
  } cases[] = {
      {"one entity of 63 KB, 990 times", withEntity(63000, 990), false},
      {"its text in a default attribute",
       "<!DOCTYPE BlocksExchange [<!ATTLIST Block Name CDATA '" + std::string(63000, 'x') +
           "'>]><BlocksExchange>" + repeated("<Block/>", 990) + "</BlocksExchange>",
       false},
      {"200,000 nested elements",
       "<BlocksExchange><Block>" + repeated("<a>", 200000) + repeated("</a>", 200000) +
           "</Block></BlocksExchange>",
       false},
      {"1 MB of entities", withEntity(1000, 1000), true},
      {"250 nested elements",
       "<BlocksExchange><Block>" + repeated("<a>", 250) + "<Name>n</Name>" + repeated("</a>", 250) +
           "</Block></BlocksExchange>",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Document> document;
    const test::Cost cost = test::measure([&] { document = parse(c.xml); });
    EXPECT_EQ(document.has_value(), c.parses) << log.Take();
    EXPECT_LT(cost.seconds, kMostSeconds);
    EXPECT_LT(cost.peakMegabytes, kMostMegabytes);
  }
}

/// Keeps the tie points that a reader hands over, in their blocks.
class TiePointsOfBlocks : public TiePointSink {
 public:
  // Starts from a finished document and empties its tie points, so that everything else compares
  // equal and a difference can come only from what is handed over. Every block must have
  // TiePoints, as they are accessed unchecked.
  explicit TiePointsOfBlocks(Document document) : document_(std::move(document)) {
    for (Block& block : document_.Blocks) block.TiePoints->Points.clear();
  }
  // The points are appended as they arrive, so a wrong order shows in the comparison; an unknown
  // block index throws.
  void Take(const TiePoint& point, std::size_t block) override {
    document_.Blocks.at(block).TiePoints->Points.push_back(point);
  }
  const Document& GetDocument() const { return document_; }

 private:
  Document document_;
};

TEST_F(Reading, TiePointsHandedOverAsTheyAreReadAreThoseOfTheDocumentInItsOrder) {
  // In two blocks, more than the parser's thread reads itself, with what other programs write.
  const auto tiePoint = [](int i) {
    // For i = 5 the position is x = 5.5, y = 25 from the reference and the digit, and z = 1000
    // from "1e" and "3". Every third point has a second measurement, whose photo 9 cannot be
    // mistaken for a remainder of 7.
    return concat("<TiePoint><Name>t", i, "</Name><Unknown><Description>d<!-- -->", i,
                  "</Description></Unknown><POSITION><x>", i, ".5</x><y>&#50;", i,
                  "</y><z><![CDATA[1e]]>3</z></POSITION><Color><Red>0.5</Red></Color>",
                  "<Type>t</Type><CheckPoint>true</CheckPoint><measurement><PhotoId>", i % 7,
                  "</PhotoId><x>1</x><ymm>2</ymm><ImagePath>p", i, "</ImagePath></measurement>",
                  i % 3 ? "" : "<Measurement><PhotoId>9</PhotoId></Measurement>", "</TiePoint>");
  };
  constexpr int kPerBlock = 12'000;
  std::string xml = "<BlocksExchange>";
  for (int block = 0; block < 2; ++block) {
    xml += "<Block><TiePoints><SRSId>3</SRSId>";
    // The numbers run on from block to block, so a point put into the wrong block would be
    // noticed.
    for (int i = 0; i < kPerBlock; ++i) xml += tiePoint(block * kPerBlock + i);
    xml += "</TiePoints></Block>";
  }
  xml += "</BlocksExchange>";
  const Document whole = parse(xml).value();
  ASSERT_EQ(whole.Blocks.at(1).TiePoints->Points.size(), kPerBlock);

  const auto parseInto = [&](const std::string& text, TiePointSink& sink) {
    test::writeBytes(folder / "streamed.xml", text);
    return RefPtr<BlockExchangeXMLReader>(BlockExchangeXMLReader::Create(folder / "streamed.xml"))
        ->Parse(&sink);
  };
  TiePointsOfBlocks streamed(whole);
  ASSERT_TRUE(parseInto(xml, streamed));
  // Compared whole, since a difference of documents this long would print for ever.
  EXPECT_TRUE(formatDocument(streamed.GetDocument()) == formatDocument(whole));

  // A cut file hands over the tie points that ended before the cut.
  constexpr int kEnded = kPerBlock + 6000;
  TiePointsOfBlocks cut(whole);
  // Keeps nine characters from the tag on, "<Name>t18", so point 18,000 has begun but not ended.
  // The 18,000 before it, 12,000 in the first block and 6,000 in the second, must have arrived
  // even though the parse fails.
  EXPECT_FALSE(parseInto(xml.substr(0, xml.find(concat("<Name>t", kEnded, "<")) + 9), cut));
  EXPECT_THAT(log.Take(), HasSubstr("Line:1,Column:"));
  Document ended = whole;
  ended.Blocks[1].TiePoints->Points.resize(kEnded - kPerBlock);
  EXPECT_TRUE(formatDocument(cut.GetDocument()) == formatDocument(ended));
}

TEST_F(Reading, ACutFileFailsAndSaysWhere) {
  EXPECT_FALSE(parse("<BlocksExchange>\n<Block><Name>a</Name>"));
  EXPECT_THAT(log.Text(), HasSubstr("Line:2,Column:"));
  EXPECT_FALSE(parse(""));
  // A missing file already shows in Create, which gives null, whereas an empty file fails in
  // Parse.
  EXPECT_EQ(BlockExchangeXMLReader::Create(folder / "missing.xml"), nullptr);
}

}  // namespace
}  // namespace quiltmere::master
