#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "General/Common/Referenced.h"
#include "foundation/platform/Path.h"

namespace quiltmere::master {

/// Reads a text file of photo positions line by line, as fields to which it gives no meaning.
class POSReader : public Referenced {
 public:
  /// Opens the file and guesses its format: lines that begin with '#' or "//" before the first
  /// record are to be ignored, and whichever of tab, blank, comma and semicolon that record holds
  /// are the delimiters. Null, without a log line, when the file cannot be opened.
  static POSReader* Create(const std::wstring& file);

  /// Appends the fields of a line; without delimiters it is one field. Neighbouring delimiters have
  /// an empty field between them, but none follows the last. Where several begin at one place, the
  /// longest counts. No delimiter may be empty.
  static void SplitLine(std::string_view line, const std::vector<std::string>& delimiters,
                        std::vector<std::string>& fields);

  /// Replaces `fields` by those of the next line, trimmed of white space. False at the end.
  bool GetData(std::vector<std::string>& fields);

  /// Distinct, and in byte order.
  const std::vector<std::string>& GetDelimiters() const { return delimiters_; }
  /// Empty texts are dropped; when nothing remains, nothing changes.
  void SetDelimiters(const std::vector<std::string>& delimiters);

  /// How many lines the first `GetData` skips. A negative count is not taken.
  int GetIgnoreLines() const { return ignoreLines_; }
  void SetIgnoreLines(int count);

 private:
  POSReader() = default;

  bool Open(const Path& file);
  void DetectFormat();
  void Rewind();
  bool ReadLine(std::string& line);

  std::ifstream stream_;
  bool headerSkipped_ = false;
  std::vector<std::string> delimiters_;
  int ignoreLines_ = 0;
};

}  // namespace quiltmere::master
