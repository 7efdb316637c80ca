#pragma once

#include <string>
#include <vector>

// The readers by others that tests/node pins, run by node.

namespace quiltmere::test {

/// Whether node is on the PATH and the packages of tests/node are installed.
bool nodeReadersInstalled();

/// Runs a script of tests/node with the arguments, and gives what it prints. Throws when it fails.
std::string runNodeScript(const std::string& script, const std::vector<std::string>& arguments);

}  // namespace quiltmere::test

#define SKIP_WITHOUT_NODE()                                              \
  if (!quiltmere::test::nodeReadersInstalled())                          \
  GTEST_SKIP() << "node and the readers of tests/node are missing: run " \
                  "scripts/install-packages.sh"
