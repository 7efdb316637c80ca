/*
 * Fixes the byte layout of the camera view, graph and track files and checks how their readers
 * treat damaged input. A test writes a file through the production writer, compares the deciphered
 * bytes with a string put together by hand, and reads the file back. It then writes damaged bytes
 * to the same path and expects a refusal. Tests in the fixture share one path in a temporary
 * folder, so a write replaces what the step before left there. The later tests build PLY documents
 * with PlyFile and bound the time and memory that a refusal may take.
 */
#include <numeric>
#include <sstream>

#include <gmock/gmock.h>

#include "core/camera/CalibrationViews.h"
#include "core/camera/TracksFile.h"
#include "core/camera/ViewFiles.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/ply/PlyFile.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/storage/Container.h"
#include "tests/support/Inflating.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SyntheticSurvey.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::core {
namespace {

using namespace std::string_literals;

// The types of the arguments decide the layout: 7 gives four bytes, 2. gives eight, false gives
// one, and 1L gives eight where long has 64 bits. A literal changed from 1L to 1 therefore changes
// the expected file.
template <class... Values>
std::string bytesOf(const Values&... values) {
  // Values are copied one after another in the host's byte order and without padding, which a
  // struct of the same fields could have.
  return (std::string(reinterpret_cast<const char*>(&values), sizeof values) + ...);
}

class TilingFilesTest : public testing::Test {
 protected:
  // Deciphers the whole file, so it serves only files written in an enciphered form without a
  // marker in front.
  std::string Content() const { return decipher(test::readBytes(file_)).value(); }

  // Tries each proper prefix of the file, from no bytes at all to one byte short of the whole. The
  // file must be complete on entry. It is left one byte short, so a caller has to write it again
  // before reading it for another purpose.
  template <class Read>
  void ExpectEveryCutIsRefused(const Read& read) {
    const std::string whole = test::readBytes(file_);
    for (std::size_t size = 0; size < whole.size(); ++size) {
      test::writeBytes(file_, whole.substr(0, size));
      // The size is printed on failure, since it tells at which field the reader accepted a cut
      // file.
      EXPECT_FALSE(read()) << size;
    }
  }

  test::LogCapture log_;
  test::TempFolder folder_;
  // Built from folder_, which has to be declared before it because members are initialised in the
  // order of declaration.
  const Path file_ = folder_ / "data.bin";
};

TEST(CameraView, CroppingAndReducingMoveThePixelsWithTheWindow) {
  CameraView view;
  // The window starts at pixel (1, 1) and not at the origin, so a mix-up of coordinates within the
  // window and within the whole image shows in the results.
  view.rect = {1, 1, 301, 201, true};
  view.nearDepth = 1;
  view.farDepth = 2;
  double depth = 0;
  // Projects to (60 / 2, 80 / 2) = (30, 40) in the window at depth 2, which is also the far depth.
  const Eigen::Vector3d point(60, 80, 2);

  // The crop is given relative to the view's own window: x becomes 1 + 10 = 11 and y becomes 1 +
  // 20 = 21. The point moves the other way, from (30, 40) to (30 - 10, 40 - 20) = (20, 20).
  const CameraView cropped = view.Crop({10, 20, 21, 50});
  EXPECT_EQ(std::tuple(cropped.rect.x, cropped.rect.y, cropped.rect.width), std::tuple(11, 21, 21));
  EXPECT_EQ(cropped.projection.Project(point, depth), Eigen::Vector2d(20, 20));
  // Column 20 is the last of a window 21 wide and still counts as visible, as does a point exactly
  // at the far depth. With x = 60.1 the point projects to 20.05 and is outside.
  EXPECT_TRUE(isPointVisible(cropped, point));
  EXPECT_FALSE(isPointVisible(cropped, {60.1, 80, 2}));
  // Scaling the point along its ray keeps the pixel and moves the depth to 2.02, so the depth
  // range alone makes it invisible.
  EXPECT_FALSE(isPointVisible(cropped, point * 1.01));

  // Columns 1 to 301 of the image become columns 0 to 150, hence the width of 151.
  const CameraView half = downscaleCameraView(view, 1);
  EXPECT_EQ(std::tuple(half.level, half.rect.x, half.rect.width), std::tuple(1, 0, 151));
  // Halving goes by pixel centres in the whole image: column 30 of the window is column 31 of the
  // image, and (31 + 0.5) / 2 - 0.5 = 15.25. The new window starts at 0, so nothing more is
  // subtracted. Row 41 gives 20.25 in the same way.
  EXPECT_EQ(half.projection.Project(point, depth), Eigen::Vector2d(15.25, 20.25));
}

TEST_F(TilingFilesTest, ViewsHaveTheirLayoutAndAreCheckedWhenRead) {
  // Nearly every field gets a value of its own, so that two fields written in the wrong order
  // change the bytes.
  CameraView view;
  view.id = 7;
  view.nearDepth = 2;
  view.farDepth = 3;
  view.rect = {1, 2, 3, 4};
  view.fullRect = {0, 0, 5, 6};
  view.flag2 = true;
  view.projection = {Eigen::Matrix3d{{2, 0, 4}, {0, 2, 5}, {0, 0, 1}}, Eigen::Vector3d(6, 7, 8)};
  ASSERT_TRUE(writeCameraViews(CameraViews({view}), file_));
  // Kept apart from the rest because the 64-bit number of views stands between the two, and the
  // cases below replace just that number.
  const std::string head = bytesOf(100001, 1);
  // Matrix and vectors are stored with a 64-bit count of their numbers in front, 9L and 3L, and
  // the matrix goes row by row. The two rectangles follow as four integers each. The closing 1L,
  // 7, 0 is the index: one entry, which puts view 7 at position 0 of the list.
  const std::string rest =
      bytesOf(7, 0L, 0, 2., 3., 9L, 2., 0., 4., 0., 2., 5., 0., 0., 1., 3L, 6., 7., 8.) +
      bytesOf(1, 2, 3, 4, 0, 0, 5, 6, false, 3L, 1., 1., 1., true, 0) + bytesOf(1L, 7, 0);
  EXPECT_EQ(Content(), head + bytesOf(1L) + rest);

  CameraViews read;
  ExpectEveryCutIsRefused([&] { return readCameraViews(read, file_); });
  // Claims 2^60 views where one follows. The reader has to refuse this rather than make room for
  // the number it was told.
  test::writeBytes(file_, *encipher(head + bytesOf(1L << 60) + rest));
  EXPECT_FALSE(readCameraViews(read, file_));
  // Holds after all the refused reads above, so none of them may leave a half-read view behind.
  EXPECT_TRUE(read.empty());

  // The index points far outside the list.
  test::writeBytes(file_, *encipher(head + bytesOf(1L) + rest.substr(0, rest.size() - 4) + "zzzz"));
  // The last four bytes are the position in the index. Reading succeeds and view 7 is found all
  // the same, so the result must come from the list itself and not from that position.
  ASSERT_TRUE(readCameraViews(read, file_));
  EXPECT_EQ(read[7].projection.p4, view.projection.p4);
}

TEST_F(TilingFilesTest, SurveyViewsAreCroppedAndKeepTheirCameraInTheFile) {
  const auto survey = test::SyntheticSurvey().Build();
  survey->ComputeViewDepthRanges();
  // Views 0 and 1 are made unusable, one by a far depth of zero and the other by a matrix that is
  // no rotation. The 22 views counted below are those left without them.
  survey->views[0].farDepth = 0;
  survey->views[1].pose->pose.rotation.setZero();
  // Mixes characters inside and outside the 16-bit range, so the path survives only if the
  // conversion on the way to the file and back handles both.
  survey->views[2].imagePath = L"照片\U0001F600.jpg";
  ASSERT_TRUE(writeCameraViews(makeCameraViews(*survey), file_));

  CameraViews views;
  ASSERT_TRUE(readCameraViews(views, file_));
  ASSERT_EQ(views.size(), 22U);
  const IntrinsicBase& camera = *survey->FindIntrinsic(survey->views[2]);
  EXPECT_EQ(views[2].photoFile, survey->views[2].imagePath);
  EXPECT_EQ(views[2].intrinsic->GetParams(), camera.GetParams());
  // The view's window is cut to the camera's valid region, while fullRect keeps the width of the
  // whole image.
  EXPECT_EQ(views[2].rect.width, camera.GetValidRegion().width);
  EXPECT_EQ(views[2].fullRect.width, 6000);
  EXPECT_TRUE(views[2].projection.cameraCenter.isApprox(survey->views[2].pose->pose.origin));

  survey->controlTracks.clear();
  survey->tracks.resize(3);
  for (auto& track : survey->tracks) {
    // Placed on the terrain, where views 2 and 8 see it. The three tracks start out alike, so what
    // is changed below decides which of them remain.
    track.position = {-25, -40, test::SyntheticSurvey::TerrainHeight(-25, -40)};
    track.measurements = {{0, {0, 0}}, {2, {0, 0}}, {23, {0, 0}}, {8, {0, 0}}};
  }
  // Takes away the measurement in view 8. Only view 2 is then left as an observation, which is not
  // enough to keep the track.
  survey->tracks[1].measurements.pop_back();
  // A thousand units under the terrain the point is out of the views' sight, though its
  // measurements are unchanged.
  survey->tracks[2].position.z() -= 1000;
  const auto tracks = makeVisibleTracks(*survey, views);
  ASSERT_EQ(tracks.size(), 1U);
  EXPECT_THAT(tracks[0].observations, testing::ElementsAre(2, 8));
}

TEST_F(TilingFilesTest, TheGraphHasItsLayoutAndIsCheckedWhenRead) {
  // The pairs are given out of order, and the expected bytes below hold (1, 2) before (3, 4): the
  // file follows the order of the container, not that of this list.
  const GraphCameras graph{{{3, 4}, {1, 2}}, {{5, 6}}, {{7, 8, 9}}};
  ASSERT_TRUE(writeGraphCameras(graph, file_));
  // The three lists follow one another, each with its own 64-bit count in front.
  EXPECT_EQ(Content(), bytesOf(100002, 1, 2L, 1, 2, 3, 4, 1L, 5, 6, 1L, 7, 8, 9));
  GraphCameras read;
  ASSERT_TRUE(readGraphCameras(read, file_));
  EXPECT_EQ(std::tie(read.viewPairs, read.extraViewPairs, read.viewTriplets),
            std::tie(graph.viewPairs, graph.extraViewPairs, graph.viewTriplets));

  CameraViews views;
  // The file is whole and differs in its leading type number, so the views' reader must refuse it
  // on that number and name it in the log.
  EXPECT_FALSE(readCameraViews(views, file_));
  EXPECT_THAT(log_.Text(), testing::HasSubstr("load camera views failed,type not matched:100002"));
  ExpectEveryCutIsRefused([&] { return readGraphCameras(read, file_); });
}

TEST_F(TilingFilesTest, TracksHaveTheirLayoutAndSurviveEveryForm) {
  TrackPoint track;
  track.position = {0.1, 2, 3};
  track.normal = {1, 0, 0};
  track.precision = 4;
  track.sampling = 5;
  // 70000 does not fit into 16 bits, which shows that the observations are stored wider than their
  // count.
  track.observations = {6, 70000};
  // The options stand in the order positions only, single precision and, further down, a pose.
  ASSERT_TRUE(writeTracks({track}, file_, TracksFileForm::Enciphered, {false, true}));
  std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex 1\n";
  for (const char* name : {"x", "y", "z", "nx", "ny", "nz", "precision", "weight", "sampling"}) {
    header += "property float32 "s + name + "\n";
  }
  header += "property list uint16 int32 observations\nend_header\n";
  EXPECT_EQ(Content(), header + bytesOf(.1F, 2.F, 3.F, 1.F, 0.F, 0.F, 4.F, 1.F, 5.F,
                                        std::uint16_t{2}, 6, 70000));
  TracksPlyOptions layout;
  std::vector<TrackPoint> read;
  // The layout is found from the file's header and reported back; the caller does not pass it in.
  ASSERT_TRUE(readTracks(read, file_, TracksFileForm::Enciphered, {}, &layout));
  EXPECT_TRUE(layout.singlePrecision && !layout.positionsOnly);

  // A quarter turn about z around a centre at height 1. The pose is applied when writing and again
  // when reading, so the position goes (0.1, 2, 3), (-2, 0.1, 2), (-0.1, -2, 1). The normal is
  // turned and not shifted: (1, 0, 0), (0, 1, 0), (-1, 0, 0).
  const Pose turn(Eigen::Matrix3d{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 0, 1});
  for (const auto form :
       {TracksFileForm::Plain, TracksFileForm::Enciphered, TracksFileForm::Compressed}) {
    ASSERT_TRUE(writeTracks({track}, file_, form, {false, false, turn}));
    ASSERT_TRUE(readTracks(read, file_, form, turn, &layout));
    EXPECT_FALSE(layout.singlePrecision || layout.positionsOnly);
    EXPECT_EQ(read.at(0).position, Eigen::Vector3d(-0.1, -2, 1));
    EXPECT_EQ(read[0].normal, Eigen::Vector3f(-1, 0, 0));
    EXPECT_EQ(std::tie(read[0].precision, read[0].sampling, read[0].observations),
              std::tie(track.precision, track.sampling, track.observations));
    ExpectEveryCutIsRefused([&] { return readTracks(read, file_, form); });
  }

  ASSERT_TRUE(writeTracks({track}, file_, TracksFileForm::Plain, {true}));
  // The count of a list is a uint16, which ends at 65535, so one more observation cannot be
  // written. The read that follows still finds the positions-only file from the step before: the
  // refused write must leave the old file in place.
  track.observations.resize(65536);
  EXPECT_FALSE(writeTracks({track}, file_, TracksFileForm::Plain));
  ASSERT_TRUE(readTracks(read, file_, TracksFileForm::Plain, {}, &layout));
  EXPECT_TRUE(layout.positionsOnly);
  EXPECT_EQ(read.at(0).position, track.position);
  EXPECT_TRUE(read[0].observations.empty());
}

/// Tracks in any format of PLY, with the header that the tiling writes in double precision.
std::string tracksDocument(const std::vector<TrackPoint>& tracks, PlyFormat format,
                           std::int32_t count) {
  // The order of this list is the order of the values in the file. The loop below reaches into it
  // by number: 0 to 2 position, 3 to 5 normal, 6 to 8 the single values, 9 the observations.
  std::vector<PlyProperty> properties;
  for (const char* name : {"x", "y", "z"}) {
    properties.push_back(PlyProperty::Scalar(name, PlyType::Float64));
  }
  for (const char* name : {"nx", "ny", "nz", "precision", "weight", "sampling"}) {
    properties.push_back(PlyProperty::Scalar(name, PlyType::Float32));
  }
  properties.push_back(PlyProperty::List("observations", PlyType::UInt16, PlyType::Int32));
  std::ostringstream out;
  PlyFile ply;
  ply.OpenForWriting(&out, {"vertex"}, format);
  ply.DescribeProperties("vertex", properties);
  // Taken from the parameter and not from the tracks, so that a header can claim more than follows
  // it.
  ply.ElementCount("vertex", count);
  ply.WriteHeader();
  for (const TrackPoint& track : tracks) {
    for (int axis = 0; axis < 3; ++axis)
      ply.WriteDoubleProperty(properties[axis], track.position[axis]);
    for (int axis = 0; axis < 3; ++axis)
      ply.PutPropertyFloat(properties[3 + axis], track.normal[axis]);
    ply.PutPropertyFloat(properties[6], track.precision);
    ply.PutPropertyFloat(properties[7], track.weight);
    ply.PutPropertyFloat(properties[8], track.sampling);
    ply.PutPropertyIntList(properties[9], track.observations);
  }
  return out.str();
}

TEST_F(TilingFilesTest, TracksReadAsTheyWereWrittenInEveryFormat) {
  // Values that six digits of text keep, so that the text form holds them exactly too; the last
  // track's list is longer than the reader's block.
  std::vector<TrackPoint> tracks(3);
  tracks[0].position = {512000, 5000000, 312.75};
  // At six digits such values take an exponent, which the text reader has to understand.
  tracks[1].position = {-0.015625, 1e-7, -4.5e+06};
  tracks[1].normal = {0.5, -0.25, 1};
  tracks[1].precision = 0.01F;
  tracks[1].weight = 3;
  tracks[1].sampling = 0.125F;
  // Includes a negative number and one beyond 16 bits, so sign and width of the list's items both
  // matter.
  tracks[1].observations = {3, 70000, -1};
  tracks[2].observations.resize(20'000);
  std::iota(tracks[2].observations.begin(), tracks[2].observations.end(), -7);

  for (const PlyFormat format :
       {PlyFormat::BinaryLittleEndian, PlyFormat::BinaryBigEndian, PlyFormat::Ascii}) {
    SCOPED_TRACE(static_cast<int>(format));
    const std::string document = tracksDocument(tracks, format, 3);
    test::writeBytes(file_, document);
    std::vector<TrackPoint> read;
    ASSERT_TRUE(readTracks(read, file_, TracksFileForm::Plain));
    ASSERT_EQ(read.size(), tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      EXPECT_EQ(read[i].position, tracks[i].position) << i;
      EXPECT_EQ(read[i].normal, tracks[i].normal) << i;
      EXPECT_EQ(std::tie(read[i].precision, read[i].weight, read[i].sampling, read[i].observations),
                std::tie(tracks[i].precision, tracks[i].weight, tracks[i].sampling,
                         tracks[i].observations))
          << i;
    }
  }
}

TEST_F(TilingFilesTest, TracksWhoseCountIsDamagedCostNeitherTimeNorMemory) {
  // A track without observations takes 3 * 8 + 6 * 4 + 2 = 50 bytes here, so the claim stands for
  // about 100 GB while the file holds two tracks. Reserving memory by the claimed count would
  // break the limits below.
  constexpr std::int32_t kClaimed = 2'000'000'000;
  constexpr double kMostSeconds = 1;
  constexpr double kMostMegabytes = 50;
  const std::string document =
      tracksDocument(std::vector<TrackPoint>(2), PlyFormat::BinaryLittleEndian, kClaimed);
  const struct {
    TracksFileForm form;
    std::string bytes;
  } cases[] = {{TracksFileForm::Plain, document},
               {TracksFileForm::Enciphered, encipher(document).value()}};
  for (const auto& c : cases) {
    test::writeBytes(file_, c.bytes);
    // Starts with one track, so that both clearing and filling the list in a failed read would
    // show in its size.
    std::vector<TrackPoint> read(1);
    const test::Cost cost = test::measure([&] {
      EXPECT_FALSE(readTracks(read, file_, c.form));
      std::istringstream in(document);
      EXPECT_FALSE(readTracksPly(read, in));
    });
    EXPECT_EQ(read.size(), 1U) << "a failed read changes nothing";
    EXPECT_LT(cost.seconds, kMostSeconds);
    EXPECT_LT(cost.peakMegabytes, kMostMegabytes);
  }
}

// Nothing of ours writes the compressed form, but a file in it may be put in the place of the
// tracks, and is read whatever form was asked for: a small one must not inflate to gigabytes.
TEST_F(TilingFilesTest, CompressedTracksThatInflateFarBeyondTheirSizeAreRefused) {
  constexpr double kMostSeconds = 3;
  constexpr double kMostMegabytes = 200;
  // The second size, 3 GiB, is also beyond what a signed 32-bit number of bytes can hold.
  for (const std::size_t mebibytes : {1024, 3072}) {
    SCOPED_TRACE(mebibytes);
    const std::string gzip = test::gzipWithBlanks("ply\n", mebibytes);
    BinaryWriter payload;
    // The compressed form is the marker in clear, followed by an enciphered string that holds the
    // gzip data.
    payload.WriteString(gzip);
    test::writeBytes(file_, "compress" + encipher(payload.TakeBytes()).value());
    // Makes sure that the file itself is small, so that the refusal has to come from what it
    // inflates to.
    ASSERT_LT(fileSize(file_).value(), 4U << 20);
    // Empties the log, or the message of the first size would satisfy the check for the second.
    log_.Take();

    std::vector<TrackPoint> read;
    const test::Cost cost =
        test::measure([&] { EXPECT_FALSE(readTracks(read, file_, TracksFileForm::Enciphered)); });
    EXPECT_THAT(log_.Text(), testing::HasSubstr("tracks file inflates beyond"));
    EXPECT_LT(cost.seconds, kMostSeconds);
    EXPECT_LT(cost.peakMegabytes, kMostMegabytes);
  }
}

}  // namespace
}  // namespace quiltmere::core
