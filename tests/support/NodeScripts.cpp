/*
 * Runs scripts of tests/node through the shell, each argument quoted, and gives back their output;
 * a separate check tells whether node and the packages are there.
 */
#include "tests/support/NodeScripts.h"

#include <cstdlib>

#include <boost/filesystem/operations.hpp>

#include "tests/support/ChildProcess.h"
#include "tests/support/Samples.h"

namespace quiltmere::test {
namespace {

boost::filesystem::path scriptFolder() { return sourceFolder() / "tests/node"; }

/// For the shell, which would otherwise split names at blanks.
std::string quoted(const std::string& text) {
  std::string result = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + '\'';
}

}  // namespace

bool nodeReadersInstalled() {
  return std::system("node --version >/dev/null 2>&1") == 0 &&
         boost::filesystem::exists(scriptFolder() / "node_modules/.package-lock.json");
}

std::string runNodeScript(const std::string& script, const std::vector<std::string>& arguments) {
  std::string command = "node " + quoted((scriptFolder() / script).string());
  for (const std::string& argument : arguments) command += ' ' + quoted(argument);
  return outputOf(command);
}

}  // namespace quiltmere::test
