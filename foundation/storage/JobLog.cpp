#include "foundation/storage/JobLog.h"

#include <algorithm>

#include "foundation/storage/Container.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"

namespace quiltmere {
namespace {

bool isForTheUser(std::string_view line) {
  constexpr std::string_view kStarts[] = {"[INFO]", "[WARNING]", "[ERROR]",
                                          "Fatal error: bad allocation"};
  return std::any_of(std::begin(kStarts), std::end(kStarts),
                     [&](std::string_view start) { return startsWith(line, start); });
}

}  // namespace

std::wstring parseLogFile(const Path& file) {
  const auto container = readFile(file);
  if (!container || container->empty()) {
    printLine(container ? "log file size is zero" : "open log file Failed");
    return {};
  }
  const std::string log = decipher(*container).value_or("");
  std::wstring shown;
  for (std::string_view rest = log; !rest.empty();) {
    const std::string_view line = rest.substr(0, std::min(rest.find('\n'), rest.size()) + 1);
    if (isForTheUser(line)) shown += utf8ToWide(line, InvalidText::Replace);
    rest.remove_prefix(line.size());
  }
  return shown;
}

}  // namespace quiltmere
