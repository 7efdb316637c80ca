/*
 * Checks how records are stored and looked up by id, and how the measurements of a track become a
 * point's list of view ids.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/camera/IdIndexedVector.h"
#include "core/camera/TrackPoint.h"
#include "core/camera/View.h"
#include "tests/support/LogCapture.h"

namespace quiltmere::core {
namespace {

IdIndexedVector<View> viewsWithIds(std::initializer_list<std::int32_t> ids) {
  IdIndexedVector<View> views;
  for (const std::int32_t id : ids) {
    View view;
    view.id = id;
    views.Insert(view);
  }
  return views;
}

TEST(IdIndexedVector, RefusesNegativeAndRepeatedIds) {
  test::LogCapture log;
  // The second 5 and the -1 are refused with one log line each, which leaves 5, 2, 0 at the
  // positions 0, 1, 2.
  const auto views = viewsWithIds({5, 2, 5, -1, 0});
  EXPECT_EQ(log.Text(),
            "element was not inserted due to the duplicate ID\n"
            "element was not inserted due to the invalid ID\n");
  EXPECT_EQ(views.size(), 3U);
  // The index is an id, not a position: 2 finds the record at position 1.
  EXPECT_EQ(&views[2], &views.elements()[1]);
  EXPECT_EQ(views.Find(0), views.begin() + 2);
}

TEST(IdIndexedVector, NeverGivesAnotherRecordForAMissingId) {
  auto views = viewsWithIds({5});
  // operator[] throws for a missing id, while Find returns end().
  EXPECT_THROW(views[7], std::out_of_range);
  EXPECT_EQ(views.Find(7), views.end());
}

TEST(TrackPoint, TakesTheViewsOfATrackInOrder) {
  const TrackPoint point(CalibrationPoint{{1, 2, 3}, {{4, {0, 0}}, {1, {0, 0}}, {9, {0, 0}}}});
  EXPECT_EQ(point.position, Eigen::Vector3d(1, 2, 3));
  EXPECT_EQ(point.observations, std::vector<std::int32_t>({4, 1, 9}));
}

}  // namespace
}  // namespace quiltmere::core
