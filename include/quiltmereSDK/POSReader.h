#pragma once

#include <string>
#include <vector>

#include <quiltmereSDK/Handle.h>

namespace quiltmere::master {
class POSReader;
}

namespace quiltmereSDK {

/// Reads a text file of photo positions and attitudes line by line, as fields to which it gives no
/// meaning. Copies of a handle share one position in the file.
class QUILTMERE_API POSReader : public HandleOf<quiltmere::master::POSReader> {
 public:
  /// Opens the file, and guesses its header lines and delimiters from its beginning. Null when it
  /// cannot be opened.
  static POSReader* Create(const std::wstring& file);

  /// Replaces `fields` by those of the next line. False at the end of the file.
  bool GetData(std::vector<std::string>& fields) const;

  /// The texts at which lines are split, in byte order.
  const std::vector<std::string>& GetDelimiters() const;
  /// Replaces them. Empty texts are dropped; when nothing remains, nothing changes.
  void SetDelimiters(const std::vector<std::string>& delimiters);
  /// How many lines the first GetData skips.
  int GetIgnoreLines() const;
  /// Sets that. A negative count is ignored.
  void SetIgnoreLines(int count);

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~POSReader() override = default;
};

}  // namespace quiltmereSDK
