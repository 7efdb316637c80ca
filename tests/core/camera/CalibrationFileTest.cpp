/*
 * Checks the reading and writing of a calibration file against bytes put together by hand. Small
 * helpers encode numbers, lists and texts; Image joins them into a whole file, and a test replaces
 * a single field of it to get a variant. The fixture passes such bytes straight to Read, or
 * enciphers them into a temporary file for Load, and compares blocks by the bytes they write. The
 * registry of spatial references is shared by the whole process, so the expected bytes depend on
 * what it holds when an Image is made.
 */
#include <gmock/gmock.h>

#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/platform/Path.h"
#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/storage/Container.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SyntheticSurvey.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::core {
namespace {

using ::testing::HasSubstr;
using namespace std::string_literals;

// The element type sets the width of a field: raw({8, 3}) gives two integers of 4 bytes, raw({1.,
// 2.}) two doubles of 8. A dropped decimal point therefore shifts everything behind it.
template <class T>
std::string raw(std::initializer_list<T> values) {
  return {reinterpret_cast<const char*>(values.begin()), values.size() * sizeof(T)};
}

// The parameter type makes every count 8 bytes wide, whatever the caller passes.
std::string count(std::uint64_t value) { return raw({value}); }
std::string counted(std::initializer_list<double> values) {
  return count(values.size()) + raw(values);
}
std::string narrow(const std::string& text) { return count(text.size()) + text; }
// The count is in UTF-16 units, not in bytes or characters: "A" and a surrogate pair give the
// count 3 and 6 bytes, 14 bytes in all.
std::string wide(const std::u16string& text) {
  return count(text.size()) +
         std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size());
}

/// What the registry holds depends on the tests that ran before.
std::string registeredReferences() {
  // The order is kept as the registry gives it, since the tests compare the written file byte for
  // byte.
  const auto references = SpatialReferenceManager::Instance()->GetReferences();
  std::string bytes = count(references.size());
  for (const SpatialReference* reference : references) {
    bytes += wide(toUtf16(reference->GetName())) + narrow(reference->GetGivenDefinition());
  }
  return bytes;
}

/// The content of a calibration file, put together by hand.
struct Image {
  // With version 2 each track ends in a use flag; with version 1 that byte is absent.
  std::int32_t version = 2;
  std::string model = raw({4, 6000, 4000}) + counted({10, 11, 12, 2, 14, .1, .2, .3, .4, .5});
  // Pairs of view id and position in the list: view 5 is at 1 and view 8 at 0, sorted by id
  // although the list itself starts with 8.
  std::string viewMap = count(2) + raw({5, 1, 8, 0});
  // Taken when the Image is made, so a reference that the file should contain must be registered
  // before that.
  std::string references = registeredReferences();
  std::string pixel = counted({1.5, 2.5});

  std::string Bytes() const {
    // Group 3 has a name and a model. Group 1 has neither, and its model ends after the code 0,
    // without a size or parameters. The map of ids to positions follows.
    const std::string groups = count(2) + raw({3}) + wide(u"A\xD842\xDFB7") + model + raw({1}) +
                               wide(u"") + raw({0}) + count(2) + raw({1, 1, 3, 0});
    const std::string pose = raw({6}) + counted({0, 0, 0, 0, 0, 7, 0, 0, 0}) + counted({0, 8, 0}) +
                             counted({1, 2, 3, 4, 5, 6, 7, 8, 9}) + counted({10, 20, 30});
    // The byte before the pose tells whether there is one. For view 5 it is zero and needs the s
    // suffix: as a plain literal, "\0" would append nothing.
    const std::string views = count(2) + raw({8, 3}) + wide(u"a.jpg") + raw({1., 2., 3., 4.}) +
                              "\1" + pose + raw({5, 1}) + wide(u"") + raw({0., 0., 0., 1.}) +
                              "\0"s + viewMap;
    const std::string measurements = count(1) + raw({42, 8}) + pixel;
    const std::string useFlag = version < 2 ? "" : "\0"s;
    const std::string track = "RGB" + measurements + raw({7., 8., 9.}) + useFlag;
    const std::string controlPoint = "rgb" + measurements + narrow("EPSG:4326") + wide(u"P1") +
                                     raw({.01, .02}) + "\1" + raw({2}) + raw({7., 45., 100.});
    // One track serves as both tracks and as the control track, so these lists differ in their
    // counts only.
    return raw({100005, version}) + groups + views + count(1) + raw({5, 8}) + references +
           count(2) + track + track + count(1) + track + count(1) + controlPoint + "\0"s;
  }
};

class CalibrationFile : public ::testing::Test {
 protected:
  // Reads bytes that are not enciphered, so that a test reaches the parser without a file.
  bool Read(const std::string& bytes) {
    BinaryReader reader(bytes);
    return block_->Read(reader);
  }

  static std::string BytesOf(const Calibration& block) {
    BinaryWriter writer;
    block.Write(writer);
    return writer.TakeBytes();
  }

  // Comparing what is written covers the version and the other single values too, not just the
  // lists.
  bool IsEmpty() const { return BytesOf(*block_) == BytesOf(*empty_); }

  test::LogCapture log_;
  const test::TempFolder folder_;
  const Path file_ = folder_ / "calib.bin";
  const RefPtr<Calibration> block_ = Calibration::Create();
  // Stays as created, as the measure for IsEmpty.
  const RefPtr<Calibration> empty_ = Calibration::Create();
};

TEST_F(CalibrationFile, MatchesAnImageBuiltByHand) {
  // Comes before the Image, so that the file holds at least one reference.
  SpatialReferenceManager::Instance()->GetOrCreate("Local site grid", L"Site");
  const std::string bytes = Image().Bytes();
  test::writeBytes(file_, encipher(bytes).value());
  ASSERT_TRUE(block_->Load(toWide(file_)));

  EXPECT_FALSE(block_->geographic);
  const IntrinsicGroup& group = block_->intrinsicGroups[3];
  // The surrogates D842 and DFB7 stand for the one character U+20BB7.
  EXPECT_EQ(group.name, L"A\U00020BB7");
  EXPECT_EQ(group.intrinsic->GetImageHeight(), 4000U);
  EXPECT_EQ(group.intrinsic->GetCalibrationMatrix()(0, 2), 11);
  const View& view = block_->views[8];
  // Four numbers follow the path in the file; the first three are the depths.
  EXPECT_EQ(std::tuple(view.groupId, view.nearDepth, view.medianDepth, view.farDepth),
            std::tuple(3, 1, 2, 3));
  EXPECT_EQ(view.pose->pose.rotation.row(0), Eigen::RowVector3d(1, 2, 3));
  EXPECT_EQ(view.pose->pose.origin, Eigen::Vector3d(10, 20, 30));
  ASSERT_EQ(block_->tracks.size(), 2U);
  EXPECT_THAT(block_->tracks[0].flags, ::testing::ElementsAre('R', 'G', 'B', 0));
  EXPECT_EQ(block_->tracks[0].measurements.at(0).viewId, 8);
  const CalibrationControlPoint& point = block_->controlPoints.at(0);
  EXPECT_EQ(std::tuple(point.horizontalPrecision, point.checkPoint, point.category),
            std::tuple(0.01, true, ControlPointCategory::Vertical));

  // Saving must give back the same bytes, with view 8 still ahead of view 5.
  ASSERT_TRUE(block_->Save(toWide(folder_ / "again.bin")));
  EXPECT_EQ(decipher(test::readBytes(folder_ / "again.bin")), bytes);
}

TEST_F(CalibrationFile, VersionOneHasNoUseFlagAndStaysVersionOne) {
  Image image;
  image.version = 1;
  ASSERT_TRUE(Read(image.Bytes()));
  EXPECT_TRUE(block_->tracks.at(1).IsUsed());
  EXPECT_EQ(BytesOf(*block_), image.Bytes());
}

// A model is kept only if its code is known and the number of parameters fits: code 4 has ten in
// Image, so with five it gives no model. The count in front of the parameters lets the reader go
// on behind them, so the rest of the file still loads.
TEST_F(CalibrationFile, ReadsKnownModelsAndStepsOverOthers) {
  const std::string eleven = counted({900, 0, 0, 900, 500, 400, 0, 1, 0, 0, 0});
  const std::string five = counted({900, 500, 400, 1, 0});
  const std::tuple<int, std::string, IntrinsicType> cases[] = {
      {1, five, IntrinsicType::Pinhole},   {5, eleven, IntrinsicType::Fisheye},
      {2, eleven, IntrinsicType::Fisheye}, {4, five, IntrinsicType::None},
      {9, five, IntrinsicType::None},
  };
  for (const auto& [code, params, type] : cases) {
    Image image;
    image.model = raw({code, 1000, 800}) + params;
    ASSERT_TRUE(Read(image.Bytes())) << code;
    const auto& model = block_->intrinsicGroups[3].intrinsic;
    EXPECT_EQ(model ? model->GetIntrinsicType() : IntrinsicType::None, type);
    if (model) {
      // The code is left out of the comparison; the size and the parameters must come back
      // unchanged.
      EXPECT_THAT(BytesOf(*block_), HasSubstr(raw({1000, 800}) + params));
    }
  }
}

TEST_F(CalibrationFile, IndexesViewsItselfWhateverTheStoredMapSays) {
  Image image;
  // This map puts view 8 at position 1000 of a list of two, and names a view 77 that the list
  // lacks.
  image.viewMap = count(2) + raw({8, 1000, 77, 0});
  ASSERT_TRUE(Read(image.Bytes()));
  EXPECT_EQ(block_->views[8].imagePath, L"a.jpg");
  EXPECT_TRUE(block_->views.Contains(5));
  EXPECT_FALSE(block_->views.Contains(77));
}

TEST_F(CalibrationFile, RegistersReferencesOnlyFromAWholeFile) {
  Image image;
  image.references = count(1) + wide(u"Quarry") + narrow("ENU:12.5,34.5");
  const std::string bytes = image.Bytes();
  const auto find = [&] {
    return block_->srsManager->Find(SpatialReferenceManager::KeyOf("ENU:12.5,34.5"));
  };
  // Only the last byte is missing, so the references have been read by the time the failure shows.
  // They must not have reached the registry, which outlives the block.
  EXPECT_FALSE(Read(bytes.substr(0, bytes.size() - 1)));
  EXPECT_EQ(find(), nullptr);
  ASSERT_TRUE(Read(bytes));
  ASSERT_NE(find(), nullptr);
  EXPECT_EQ(find()->GetName(), L"Quarry");
}

TEST_F(CalibrationFile, FailsEmptyWhereverItIsCutOrACountIsWrong) {
  Image image;
  image.version = 1;
  // Keeps the bytes the same whatever other tests have registered.
  image.references = count(0);
  const std::string bytes = image.Bytes();
  // Stops one short of the full size, so every proper prefix is tried, the empty one included.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    test::writeBytes(file_, encipher(bytes.substr(0, size)).value());
    ASSERT_FALSE(block_->Load(toWide(file_))) << size;
    ASSERT_TRUE(IsEmpty()) << size;
  }
  // A pixel has two coordinates, so the count 3 must be refused.
  image.pixel = count(3) + raw({1.5, 2.5});
  EXPECT_FALSE(Read(image.Bytes()));

  // Where this hits a count, allocating for it would throw.
  for (std::size_t offset = 0; offset + 8 <= bytes.size(); ++offset) {
    // Set afresh for each round, so that a failed read has to reset them, and nothing left by the
    // round before decides the result.
    block_->geographic = true;
    block_->version = 2;
    // The eight bytes slide over every offset. On a coordinate they just give another number and
    // the read may succeed; what is ruled out is a failure that leaves something behind.
    const bool isRead = Read(std::string(bytes).replace(offset, 8, count(1ULL << 50)));
    ASSERT_TRUE(isRead || IsEmpty()) << offset;
  }
}

TEST_F(CalibrationFile, NamesAMissingOrForeignFile) {
  // Fills the block first, so that the empty views below show that a failed Load clears it.
  ASSERT_TRUE(Read(Image().Bytes()));
  EXPECT_FALSE(block_->Load(toWide(file_)));
  EXPECT_THAT(log_.Take(), HasSubstr("open file failed:" + file_.string()));
  EXPECT_TRUE(block_->views.empty());

  test::writeBytes(file_, encipher(raw({100001, 1})).value());
  EXPECT_FALSE(block_->Load(toWide(file_)));
  EXPECT_THAT(log_.Take(), HasSubstr("load camera views failed,type not matched:100001"));

  // The right content, but not enciphered.
  test::writeBytes(file_, Image().Bytes());
  EXPECT_FALSE(block_->Load(toWide(file_)));
  EXPECT_FALSE(block_->Load(toWide(folder_.Path())));
}

TEST_F(CalibrationFile, ASurveyOutlivesAFailedSaveAndLoadsWholeOrInPart) {
  const auto survey = test::SyntheticSurvey().Build();
  ASSERT_TRUE(survey->Save(toWide(file_)));
  {
    // The limit holds to the end of this scope only. The failed save aims at the survey's own
    // file, which must stay whole, with no partial file beside it.
    const test::FileSizeLimit fullDisk(60);
    EXPECT_FALSE(empty_->Save(toWide(file_)));
  }
  EXPECT_THAT(test::namesIn(folder_.Path()), ::testing::ElementsAre("calib.bin"));

  // With true, Load brings the view pairs but leaves out the tracks.
  ASSERT_TRUE(block_->Load(toWide(file_), true));
  EXPECT_EQ(block_->viewPairs, survey->viewPairs);
  EXPECT_TRUE(block_->tracks.empty());
  EXPECT_TRUE(block_->geographic);

  ASSERT_TRUE(block_->Load(toWide(file_)));
  // EXPECT_EQ would print both files in full on a mismatch.
  EXPECT_TRUE(BytesOf(*block_) == BytesOf(*survey));
}

}  // namespace
}  // namespace quiltmere::core
