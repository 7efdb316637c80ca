#pragma once

#include <cstdint>
#include <string>

namespace quiltmere {

/// The outcome of loading or saving a part of the project model.
struct ResultInfo {
  enum Code : std::int32_t {
    kSuccess = 0,
    kFileMissing = 1,
    kLoadFailed = 2,
    kCreateFolderFailed = 3,
    kWriteFailed = 4,
    kLockFailed = 5,
  };

  Code code = kSuccess;
  /// A text for the user; empty on success.
  std::wstring message = {};

  bool Succeeded() const { return code == kSuccess; }
};

}  // namespace quiltmere
