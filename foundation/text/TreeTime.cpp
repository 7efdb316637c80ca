/*
 * Turns points in time into text and back. Both date formats end with the shared time-of-day
 * formatter, which adds a fraction only when there is one. A tree node stores the ISO form, and
 * reading it goes through the matching parser. A refused text comes back as an empty optional,
 * which the node reader reports as false, leaving the caller's value alone.
 */
#include "foundation/text/TreeTime.h"

#include <cstdio>
#include <stdexcept>

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace quiltmere {

Time utcNow() { return boost::posix_time::second_clock::universal_time(); }

// Formatted by hand: a stream would group the year's digits under some global locales.
std::string formatLocalTime(const Time& utc) {
  const Time local = boost::date_time::c_local_adjustor<Time>::utc_to_local(utc);
  const auto date = local.date().year_month_day();
  return formatString("%04d-%s-%02d %s", int{date.year}, date.month.as_short_string(),
                      int{date.day}, formatTimeOfDay(local).c_str());
}

// Boost's own forms go through streams, which follow the global locale, and its parser overflows
// on long digit runs.
std::string formatIsoTime(const Time& time) {
  // Special values have no calendar fields to print. The parser refuses the empty text, so such a
  // time does not survive a node.
  if (time.is_special()) return {};
  const auto date = time.date().year_month_day();
  return formatString("%04d-%02d-%02dT", int{date.year}, int{date.month}, int{date.day}) +
         formatTimeOfDay(time);
}

std::string formatTimeOfDay(const Time& time) {
  const auto clock = time.time_of_day();
  std::string text =
      formatString("%02d:%02d:%02d", static_cast<int>(clock.hours()),
                   static_cast<int>(clock.minutes()), static_cast<int>(clock.seconds()));
  // Six digits keep the leading zeros: 1500 microseconds become .001500.
  if (clock.fractional_seconds() != 0) {
    text += formatString(".%06d", static_cast<int>(clock.fractional_seconds()));
  }
  return text;
}

std::optional<Time> parseIsoTime(std::string_view text) {
  constexpr double kSecondsInLongestMinute = 61;
  constexpr double kMicrosecondsPerSecond = 1e6;
  const std::string trimmed = trimWhitespace(text);
  unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0;
  int secondsStart = 0;
  // The offset is stored only once everything before %n has matched, so zero means failure. For
  // 2020-12-25T10:55:25.5 it is 17, leaving 25.5 to parse.
  std::sscanf(trimmed.c_str(), "%4hu-%2hu-%2hu%*1[T ]%2hu:%2hu:%n", &year, &month, &day, &hour,
              &minute, &secondsStart);
  const auto seconds = parseNumber<double>(trimmed.substr(secondsStart));
  if (secondsStart == 0 || !seconds || *seconds < 0 || *seconds >= kSecondsInLongestMinute ||
      hour > 23 || minute > 59) {
    return std::nullopt;
  }
  try {
    using namespace boost::posix_time;
    // The date throws on a day such as 30 February. Second 60 is let through and rolls over:
    // 10:55:60 becomes 10:56:00.
    return Time(boost::gregorian::date(year, month, day),
                hours(hour) + minutes(minute) +
                    microseconds(std::llround(*seconds * kMicrosecondsPerSecond)));
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

bool TreeForm<Time>::Read(const Tree& node, Time& value) {
  const auto time = parseIsoTime(node.data());
  if (time) value = *time;
  return time.has_value();
}

void TreeForm<Time>::Write(Tree& node, const Time& value) { node.data() = formatIsoTime(value); }

}  // namespace quiltmere
