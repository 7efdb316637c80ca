#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "foundation/text/Text.h"

namespace boost::posix_time {
class ptime;
}

// The functions that take a message join their arguments with `concat`, and write each line whole,
// so that lines from several threads never mix.

namespace quiltmere {

enum class LogLevel : std::int32_t { Debug = 0, Info = 1, Warning = 2, Error = 3 };

/// Begins a line on standard output, as "[ERROR]2020-Dec-25 10:55:25 " in local time. A DEBUG line
/// has the time alone.
std::ostream& writeLogPrefix(LogLevel level, const boost::posix_time::ptime& utc);

/// Begins a line on the standard log stream, where DEBUG is named like the other levels.
std::ostream& writeClogPrefix(LogLevel level, const boost::posix_time::ptime& utc);

namespace detail {
void writeLine(LogLevel level, std::string_view message);
void writeClogLine(LogLevel level, std::string_view message);
void writePlainLine(std::string_view message);
}  // namespace detail

template <class... Values>
void logDebug(const Values&... message) {
  detail::writeLine(LogLevel::Debug, concat(message...));
}

template <class... Values>
void logInfo(const Values&... message) {
  detail::writeLine(LogLevel::Info, concat(message...));
}

template <class... Values>
void logWarning(const Values&... message) {
  detail::writeLine(LogLevel::Warning, concat(message...));
}

template <class... Values>
void logError(const Values&... message) {
  detail::writeLine(LogLevel::Error, concat(message...));
}

/// Writes an ERROR line on standard output and gives false: `return fail("cannot open ", path);`
template <class... Values>
bool fail(const Values&... message) {
  logError(message...);
  return false;
}

/// As `fail`, with a WARNING line.
template <class... Values>
bool failWithWarning(const Values&... message) {
  logWarning(message...);
  return false;
}

/// Writes a line on the standard log stream, which carries INFO and above only.
template <class... Values>
void logToClog(LogLevel level, const Values&... message) {
  if (level >= LogLevel::Info) detail::writeClogLine(level, concat(message...));
}

/// As `fail`, on the standard log stream.
template <class... Values>
bool failToClog(const Values&... message) {
  logToClog(LogLevel::Error, message...);
  return false;
}

/// Writes a line without level or time on standard output.
template <class... Values>
void printLine(const Values&... message) {
  detail::writePlainLine(concat(message...));
}

/// Inside a catch block, writes an ERROR line with the text of the exception being handled.
void logCurrentException() noexcept;

}  // namespace quiltmere
