#pragma once

#include <string>

#include <quiltmereSDK/Export.h>

namespace quiltmereSDK {

/// Reads the enciphered logs that engines write for their jobs.
class QUILTMERE_API Log {
 public:
  /// The lines that are meant for the user, each with its line end: INFO, WARNING and ERROR lines,
  /// and the notice that memory ran out. Empty when the file is, or cannot be read.
  static std::wstring ParseLogFile(const std::wstring& file);
};

}  // namespace quiltmereSDK
