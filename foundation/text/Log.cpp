#include "foundation/text/Log.h"

#include <iostream>
#include <mutex>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "foundation/text/TreeTime.h"

namespace quiltmere {
namespace {

using boost::posix_time::ptime;

// Its destructor does nothing, so threads may still log while the process exits.
std::mutex lineMutex;

std::string levelText(LogLevel level) {
  constexpr const char* kNames[] = {"DEBUG", "INFO", "WARNING", "ERROR"};
  return concat('[', kNames[static_cast<int>(level)], ']');
}

std::string timeText(const ptime& utc) { return formatLocalTime(utc) + ' '; }

}  // namespace

std::ostream& writeLogPrefix(LogLevel level, const ptime& utc) {
  return std::cout << (level == LogLevel::Debug ? "" : levelText(level)) + timeText(utc);
}

std::ostream& writeClogPrefix(LogLevel level, const ptime& utc) {
  return std::clog << levelText(level) + timeText(utc);
}

void detail::writeLine(LogLevel level, std::string_view message) {
  const std::lock_guard lock(lineMutex);
  writeLogPrefix(level, utcNow()) << message << std::endl;
}

void detail::writeClogLine(LogLevel level, std::string_view message) {
  const std::lock_guard lock(lineMutex);
  writeClogPrefix(level, utcNow()) << message << std::endl;
}

void detail::writePlainLine(std::string_view message) {
  const std::lock_guard lock(lineMutex);
  std::cout << message << std::endl;
}

void logCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& exception) {
      logError(exception.what());
    } catch (...) {
      logError("unknown exception");
    }
  } catch (...) {
    // Logging itself failed, for want of memory or of a stream: there is nobody left to tell.
  }
}

}  // namespace quiltmere
