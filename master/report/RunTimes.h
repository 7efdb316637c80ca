#pragma once

#include <optional>
#include <string>

#include <boost/date_time/posix_time/posix_time_duration.hpp>

namespace quiltmere::master {

class AeroTriangulation;

/// How long each step of an AT job took, from its first task's start to its last task's end.
struct ReportRunTimes {
  using Duration = boost::posix_time::time_duration;

  Duration featureExtraction;
  Duration imageSimilarity;
  Duration featureMatching;
  Duration adjustment;
};

/// None when the block has no job, or the queue of its project's jobs no longer holds it.
std::optional<ReportRunTimes> GetRunTimes(const AeroTriangulation& block);

/// Hours, minutes and seconds in the user's language; the first two only when they are not 0.
std::string formatDuration(const ReportRunTimes::Duration& duration);

}  // namespace quiltmere::master
