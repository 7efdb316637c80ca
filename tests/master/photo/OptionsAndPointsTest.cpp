/*
 * Checks how the options of an aerotriangulation, its control points and its tie points pick
 * defaults, turn down bad input and pass through their documents. XML text becomes a tree, the
 * readers fill objects from it, and the writers turn these back into a tree that is compared as
 * text or as a whole. Each test builds its own objects in memory, so the tests need no order and
 * no picture files.
 */
#include <gmock/gmock.h>

#include "master/photo/PhotoGroups.h"
#include "master/project/ATOptions.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/ControlPoints.h"
#include "master/project/TiePoints.h"
#include "tests/master/photo/PhotoFixture.h"
#include "tests/support/LogCapture.h"

namespace quiltmere::master {
namespace {

using Mode = ATOptions::PositionMode;

RefPtr<ControlPoint> pointNamed(const std::wstring& name) {
  RefPtr<ControlPoint> point = ControlPoint::Create();
  point->SetName(name);
  return point;
}

TEST(ATOptions, StartWithTheBestPositioningThatTheBlockAllows) {
  EXPECT_EQ(ATOptions::DefaultPositionMode(nullptr), Mode::Arbitrary);
  const RefPtr<AeroTriangulation> block = AeroTriangulation::Create(L"block", nullptr);
  // Creates fresh options on each call, because the default is chosen from the block as it stands
  // at that moment.
  const auto mode = [&] {
    return RefPtr<ATOptions>(ATOptions::Create(block.get()))->GetPositionMode();
  };
  for (int photo = 0; photo < 3; ++photo) {
    EXPECT_EQ(mode(), Mode::Vertical);
    // Each round adds two photos, of which only the second has a centre. At the third check the
    // block holds four photos but two positions and is still Vertical; the third position brings
    // RigidFromGPS. Counting the empty PoseMetaData would switch one round too early.
    readPhotoGroups(test::treeOf("<PhotoGroup><Photo><PoseMetaData/></Photo><Photo><PoseMetaData>"
                                 "<center/></PoseMetaData></Photo></PhotoGroup>"),
                    *block->GetPhotoGroups());
  }

  RefPtr<ControlPoint> point;
  for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) {
    // Checked before each point is added, so three points with three measurements each are still
    // too few and the fourth one tips the choice.
    EXPECT_EQ(mode(), Mode::RigidFromGPS);
    point = pointNamed(name);
    point->SetMeasurements(std::vector<Measurement>(3));
    block->AddControlPoint(point.get());
  }
  EXPECT_EQ(mode(), Mode::AdjustFromControlPoint);
  // The block shares this last point, so a change made here counts at once. A check point is left
  // out of the count, which falls from four to three.
  point->SetCheckPoint(true);
  EXPECT_EQ(mode(), Mode::RigidFromGPS);
  point->SetCheckPoint(false);
  // A point with two measurements does not count either, even when it is no check point.
  point->SetMeasurements(std::vector<Measurement>(2));
  EXPECT_EQ(mode(), Mode::RigidFromGPS);
}

TEST(ATOptions, AreReadLenientlyAndClonedButForTwo) {
  const RefPtr<ATOptions> options = ATOptions::Create(nullptr);
  // These four values are missing from the document or differ from it. Reading puts the missing
  // ones back to their defaults, so PositionMode is written as 0 and SamplingFactor as 1, and it
  // replaces the list {9} instead of adding to it.
  options->SetPositionMode(Mode::Vertical);
  options->SetSamplingFactor(4);
  options->SetMinViewingDistance(1.0);
  options->SetPhotoGroupIds({9});
  readATOptions(test::treeOf("<OriginDataType>3</OriginDataType><PhotoGroupId>3</PhotoGroupId>"
                             "<PairSelectionsMode>1</PairSelectionsMode><AdjustRadial>7"
                             "</AdjustRadial><MaxViewingDistance>80</MaxViewingDistance>"
                             "<PhotoGroupId>1</PhotoGroupId>"),
                *options);

  // Joins the direct children as "key=value " in the order written, so the comparison also fixes
  // the order of the elements.
  const auto text = [](const ATOptions& written) {
    Tree node;
    writeATOptions(node, written);
    std::string joined;
    for (const auto& [key, child] : node) joined += concat(key, '=', child.data(), ' ');
    return joined;
  };
  const std::string head =
      "DenseLevel=0 UsedMotionPriorcheck=false PositionMode=0 ColorCoherence=0 AdjustFocalLen=0 "
      "AdjustPrincipalPoint=0 AdjustRadial=7 AdjustTangential=0 AdjustAspect=1 AdjustSkew=1 "
      "AdjustRotation=2 AdjustCenter=2 Use_log_detect=true Compress=false JobPriority=0 "
      "OriginDataFromDes= MaxViewingDistance=80 SamplingFactor=1 AdjustTiePoints=2 "
      "PairsPerTaskMode=1 ";
  // The group IDs keep the order of the document, 3 before 1, though other elements stood between
  // them.
  const std::string tail =
      " Structures_Filter=false TextureIntensity=true PhotoGroupId=3 PhotoGroupId=1 ";
  EXPECT_EQ(text(*options), head + "PairSelectionsMode=1 OriginDataType=3" + tail);
  // A clone carries over everything written here except the pair selection mode and the origin
  // data type, which start again at 0.
  EXPECT_EQ(text(*RefPtr<ATOptions>(options->Clone())),
            head + "PairSelectionsMode=0 OriginDataType=0" + tail);
}

TEST(ControlPoints, KeepNamesUniqueAndNeverReuseAnId) {
  ControlPoints points(nullptr);
  // The reader keeps both points named "a" and their IDs, and passes over the foreign element.
  // Uniqueness of names is enforced by Add, not on reading.
  readControlPoints(test::treeOf("<ControlPoint><ID>9</ID><Name>a</Name></ControlPoint><Other/>"
                                 "<ControlPoint><ID>5</ID><Name>a</Name></ControlPoint>"),
                    points);
  EXPECT_FALSE(points.Add(nullptr));
  EXPECT_FALSE(points.Add(pointNamed(L"").get()));
  EXPECT_FALSE(points.Add(pointNamed(L"a").get()));
  // Names differ by case, so "A" is new. It takes ID 10, one above the highest ID read, and
  // removing it does not free that number: "b" gets 11.
  EXPECT_TRUE(points.Add(pointNamed(L"A").get()));
  EXPECT_TRUE(points.Remove(L"A"));
  EXPECT_FALSE(points.Remove(L"A"));
  // Takes one point of that name, the one with ID 9; the one with ID 5 stays.
  EXPECT_TRUE(points.Remove(L"a"));
  EXPECT_TRUE(points.Add(pointNamed(L"b").get()));
  ASSERT_EQ(points.GetPoints().size(), 2u);
  EXPECT_EQ(points.GetPoints()[0]->GetID(), 5);
  EXPECT_EQ(points.GetPoints()[1]->GetID(), 11);

  EXPECT_FALSE(points.HasUnknownSRS());
  points.GetPoints()[1]->SetSRSWKT("UnKnown");
  EXPECT_TRUE(points.HasUnknownSRS());
}

TEST(ControlPoint, RefusesAnImplausiblePrecision) {
  const auto point = pointNamed(L"a");
  const test::LogCapture log;
  // 0.0001 is still accepted without a message. 0.00005 is refused, which leaves 0.01 in place and
  // logs that value.
  point->SetVerticalPrecision(0.0001);
  EXPECT_EQ(log.Text(), "");
  point->SetHorizontalPrecision(0.00005);
  EXPECT_EQ(point->GetVerticalPrecision(), 0.0001);
  EXPECT_EQ(point->GetHorizontalPrecision(), 0.01);
  EXPECT_THAT(log.Text(), testing::HasSubstr("The horizontalPrecision is 0.010000\n"));
}

TEST(PointDocuments, AreWrittenAsTheyWereRead) {
  const std::string measurement =
      "<Measurement><PhotoID>4</PhotoID><ImagePosition><x>1.5</x><y>2</y></ImagePosition>"
      "</Measurement>";
  // Two identical measurements must both survive, and so must an SRS of 2^64 - 2, which no signed
  // 64-bit number holds. The vertical precision of 0 is also kept on reading.
  const Tree document = test::treeOf(R"(<ControlPoint>
      <ID>1</ID><Name>点</Name><SrsWKT>EPSG:4326</SrsWKT><Description>d</Description><GUID>g</GUID>
      <CheckPoint>true</CheckPoint><SRS>18446744073709551614</SRS>
      <VerticalPrecision>0</VerticalPrecision><HorizontalPrecision>2</HorizontalPrecision>
      <Position><x>1</x><y>2</y><z>3</z></Position>
      <EstimatePosition><x>4</x><y>5</y><z>6</z></EstimatePosition><Category>2</Category>)" +
                                     measurement + measurement + R"(</ControlPoint><TiePoint>
      <ID>2</ID><Name>t</Name><Description>e</Description><GUID>h</GUID>
      <CheckPoint>true</CheckPoint>)" +
                                     measurement + "</TiePoint>");
  ControlPoints controlPoints(nullptr);
  TiePoints tiePoints;
  readControlPoints(document, controlPoints);
  readTiePoints(document, tiePoints);
  // Tree equality includes the order of children, so control points have to be written before tie
  // points, as in the document. Each reader picks its own elements out of the shared tree.
  Tree written;
  writeControlPoints(written, controlPoints);
  writeTiePoints(written, tiePoints);
  EXPECT_TRUE(written == document);
}

TEST(TiePoints, NeedThreeMeasurementsAndNoUnorientedPhoto) {
  const RefPtr<Photo> oriented = Photo::Create({}, 1, Photo::Metadata::Skip);
  const RefPtr<Photo> unoriented = Photo::Create({}, 2, Photo::Metadata::Skip);
  oriented->SetPose({0, core::Pose()});
  const auto isValid = [&](std::vector<Measurement> measurements) {
    TiePoint point;
    point.SetMeasurements(std::move(measurements));
    return TiePoints::IsValidTiePoint({{1, oriented.get()}, {2, unoriented.get()}}, point);
  };
  // Two measurements in the same photo count as two, and a photo ID that the map lacks, 99, does
  // no harm. A single measurement in the photo without a pose is enough to reject the point.
  EXPECT_TRUE(isValid({{1}, {1}, {99}}));
  EXPECT_FALSE(isValid({{1}, {1}}));
  EXPECT_FALSE(isValid({{1}, {1}, {2}}));
}

}  // namespace
}  // namespace quiltmere::master
