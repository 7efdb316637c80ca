/*
 * Feeds small control point documents, built from text templates, to a block's control points
 * manager and checks which points come back. The string helpers nest into one another:
 * measurements go inside a point, and points inside a document that declares the coordinate
 * systems they refer to. The fixture writes that text to disk, parses it into a vector it keeps
 * for the whole test, and each test then looks at the vector, at the result or at the log. Since
 * the vector is not cleared between parses, a size of 2 after two successful parses of one point
 * shows that results are appended.
 */
#include "tests/sdk/ClientFixture.h"

namespace quiltmere::test {
namespace {

// The tag names differ because only the content of an entry counts. A and B both claim ID 4, and
// the tests expect EPSG:32632, so the first entry wins. ID 5 is declared with a definition that
// cannot be understood, while ID 6, used further down, is not declared at all; the two cases end
// differently.
const std::string kSystems = R"(<SpatialReferenceSystems>
  <A><ID>4</ID><Name>UTM</Name><Definition>EPSG:32632</Definition></A>
  <B><ID>4</ID><Name>ignored</Name><Definition>EPSG:4326</Definition></B>
  <C><ID>5</ID><Name>bad</Name><Definition>nonsense</Definition></C>
</SpatialReferenceSystems>)";

// Extra elements go ahead of the fixed ones. The blanks around the name are deliberate: the test
// expects the name without them.
std::string point(const std::string& more = "", const std::string& system = "4") {
  return "<P>" + more + "<ID>7</ID><SRSID>" + system +
         "</SRSID><Name> 点 </Name><Category>Vertical</Category>"
         "<Position><x>1</x><y>2</y><z>3</z></Position></P>";
}

// The tests expect the photo ids 5 and 2 and never 99, so the match has to come from the image
// path.
std::string measurement(const std::string& image, int x) {
  return "<Measurement><PhotoID>99</PhotoID><ImagePath>" + image + "</ImagePath><x>" +
         std::to_string(x) + "</x><y>0</y></Measurement>";
}

// The attribute and the XML comment sit where points are expected, so a reader that takes each
// child for a point would stumble over them.
std::string document(const std::string& points) {
  return "<ControlPointsData>" + kSystems + "<ControlPoints a='1'><!-- -->" + points +
         "</ControlPoints></ControlPointsData>";
}

class ControlPointDocument : public ClientFixture {
 protected:
  // Overwrites the same file on each call and hands over the shared vector, so a second call in
  // one test adds to what the first one found.
  bool Parse(const std::string& text) {
    writeBytes(folder / "read.xml", text);
    return hold(block->GetControlPointsManager())
        ->ParseControlPoints(wide(folder / "read.xml"), points);
  }

  const SmartPtr<AeroTriangulation> block = MakeBlock();
  std::vector<SmartPtr<ControlPoint>> points;
};

TEST_F(ControlPointDocument, AppendsItsPointsWithoutAddingThemToTheBlock) {
  ASSERT_TRUE(Parse(document(point())));
  // This point has the same ID and name as the first, and gives one accuracy and the check point
  // flag explicitly.
  ASSERT_TRUE(Parse(
      document(point("<Horizontal_Accuracy>0.5</Horizontal_Accuracy><CheckPoint>1</CheckPoint>"))));
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0]->GetID(), 7);
  EXPECT_EQ(points[0]->GetName(), L"点");
  EXPECT_EQ(points[0]->GetSRSWKT(), "EPSG:32632");
  EXPECT_EQ(points[0]->GetCategory(), ControlPoint::Category::Vertical);
  EXPECT_EQ(*points[0]->GetPosition(), Eigen::Vector3d(1, 2, 3));
  EXPECT_EQ(points[0]->GetEstimatePosition(), Eigen::Vector3d(1, 2, 3));
  // Without an accuracy in the document, 0.01 applies. The second point replaces only the
  // horizontal one with 0.5 and keeps 0.01 vertically.
  EXPECT_EQ(points[0]->GetHorizontalPrecision(), 0.01);
  EXPECT_FALSE(points[0]->IsCheckPoint());
  EXPECT_EQ(points[1]->GetHorizontalPrecision(), 0.5);
  EXPECT_EQ(points[1]->GetVerticalPrecision(), 0.01);
  EXPECT_TRUE(points[1]->IsCheckPoint());

  // Would fail if parsing had already put the point into the block. The second point bears the
  // same name and is refused, so one removal leaves nothing for the next.
  EXPECT_TRUE(block->AddControlPoint(points[0].get()));
  EXPECT_FALSE(block->AddControlPoint(points[1].get()));
  EXPECT_TRUE(block->RemoveControlPoint(L"点"));
  EXPECT_FALSE(block->RemoveControlPoint(L"点"));
}

TEST_F(ControlPointDocument, FindsPhotosByPathOrByAStemOfTheirOwn) {
  const auto groups = hold(block->GetPhotoGroups());
  // Photos 1 and 2 now share the stem "twin", which therefore identifies neither of them.
  hold(groups->GetPhoto(1))->SetPhotoFile(L"/a/twin.jpg");
  hold(groups->GetPhoto(2))->SetPhotoFile(L"/b/twin.tif");
  // In order: a foreign folder and extension still find photo 5 by its stem; backslashes do not
  // keep the second path from matching photo 2; "/c/twin.jpg" matches no path and its stem is
  // ambiguous, so it is dropped, as is the unknown name; the last one names photo 5 again.
  ASSERT_TRUE(
      Parse(document(point(measurement("D:\\other\\IMG_00005.png", 10) +
                           measurement("\\b\\twin.tif", 20) + measurement("/c/twin.jpg", 30) +
                           measurement("unknown.jpg", 40) + measurement("IMG_00005.jpg", 50)))));
  std::vector<std::pair<int, double>> found;
  for (const Measurement& m : points[0]->GetMeasurements())
    found.emplace_back(m.photoId, m.position.x());
  // The later measurement of photo 5 replaces x = 10 by 50 but keeps the first place in the list.
  EXPECT_THAT(found, ElementsAre(std::pair(5, 50.0), std::pair(2, 20.0)));
}

TEST_F(ControlPointDocument, AFaultAnywhereGivesNoPoints) {
  // Several of the texts put a good point before the faulty one, so an empty vector shows that
  // points are held back until the whole document has been read.
  for (const std::string& text :
       {std::string("<ControlPointsData>"), std::string("<Other/>"),
        document(point() + point("", "6")), document(point() + "<P><ID>1</ID></P>"),
        document(point("<Vertical_Accuracy>fine</Vertical_Accuracy>")),
        document(point("<Measurement><ImagePath>a</ImagePath><x>1</x><y>1</y></Measurement>"))}) {
    EXPECT_FALSE(Parse(text)) << text;
    EXPECT_THAT(points, IsEmpty()) << text;
  }
}

// A document from outside is read only as far as it could be parsed within the memory ceiling.
TEST_F(ControlPointDocument, IsNotReadWhenTooLargeToParse) {
  // A limit of 1000 nodes becomes a limit of 100000 bytes in the log, so 200,000 characters of
  // description are too many, while the short document passes.
  const ScopedVariable ceiling("QUILTMERE_DOCUMENT_NODE_LIMIT", "1000");
  EXPECT_TRUE(Parse(document(point())));
  EXPECT_FALSE(
      Parse(document(point("<Description>" + std::string(200'000, 'x') + "</Description>"))));
  EXPECT_THAT(log.Take(), HasSubstr("file is larger than 100000 bytes"));
  // The one point is from the first parse; the refused document neither adds to it nor clears it.
  EXPECT_EQ(points.size(), 1u);
}

TEST_F(ControlPointDocument, StopsAtASystemThatIsNotUnderstood) {
  // Unlike an undeclared system, a declared one with a bad definition keeps the point read before
  // it. The third point is never reached, hence 1 and not 2.
  EXPECT_FALSE(Parse(document(point() + point("", "5") + point())));
  EXPECT_EQ(points.size(), 1u);
}

}  // namespace
}  // namespace quiltmere::test
