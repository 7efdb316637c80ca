#pragma once

#include <optional>

#include <boost/date_time/posix_time/ptime.hpp>

#include "foundation/text/TreeValues.h"

namespace quiltmere {

using Time = boost::posix_time::ptime;

/// The current UTC time, in whole seconds.
Time utcNow();

/// As 10:55:25, with microseconds when there are any.
std::string formatTimeOfDay(const Time& time);

/// As 2020-Dec-25 10:55:25, in the local time zone.
std::string formatLocalTime(const Time& utc);

/// As 2020-12-25T10:55:25; empty for a time that is no date.
std::string formatIsoTime(const Time& time);

/// Reads what `formatIsoTime` writes; a blank may stand for the 'T'.
std::optional<Time> parseIsoTime(std::string_view text);

template <>
struct TreeForm<Time> {
  static bool Read(const Tree& node, Time& value);
  static void Write(Tree& node, const Time& value);
};

}  // namespace quiltmere
