/*
 * Arms a failure of the library's nth file operation for the life of an object, and repeats an
 * attempt with n rising from 1 until its call no longer reaches that operation.
 */
#include "tests/faults/writes/FailingWrites.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "foundation/platform/FileFaults.h"

namespace quiltmere::test {
namespace {

/// Far more operations than any call of these tests makes.
constexpr std::uint64_t kMostOperations = 20000;

}  // namespace

FailingFileOperation::FailingFileOperation(std::uint64_t n, Later later) : n_(n) {
  if (later == Later::Fail) {
    failFileOperationsFrom(n);
  } else {
    failNthFileOperation(n);
  }
}

// Disarms both kinds of failure, also when a failed assertion leaves the scope early.
FailingFileOperation::~FailingFileOperation() { failNthFileOperation(0); }

bool FailingFileOperation::Reached() const { return countFileOperations() >= n_; }

std::uint64_t failEachFileOperationInTurn(const std::function<bool(std::uint64_t)>& attempt) {
  for (std::uint64_t n = 1; n <= kMostOperations; ++n) {
    SCOPED_TRACE(testing::Message() << "file operation " << n << " fails");
    // The attempt that was not reached counts too: a call with five operations gives 6.
    if (!attempt(n)) return n;
    // A fatal assertion only leaves the function it stands in, so the loop has to stop itself.
    if (testing::Test::HasFatalFailure()) return n;
  }
  ADD_FAILURE() << "the call still met a failing operation after " << kMostOperations;
  return kMostOperations;
}

void copyFolder(const boost::filesystem::path& from, const boost::filesystem::path& to) {
  namespace fs = boost::filesystem;
  // Made first, so that an empty source still gives a folder.
  fs::create_directories(to);
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(entry.path(), from);
    if (fs::is_directory(entry.path())) {
      fs::create_directories(target);
    } else {
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
  }
}

}  // namespace quiltmere::test
