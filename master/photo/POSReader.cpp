/*
 * Opens a text file, guesses its comment lines and delimiters in a first pass, then rewinds and
 * hands out the lines as lists of fields. The guess can be replaced after creation, but the number
 * of ignored lines matters only until the first `GetData`, which does the skipping. All reading
 * moves one shared stream forward.
 */
#include "master/photo/POSReader.h"

#include <algorithm>
#include <set>

#include "General/Common/RefPtr.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/Log.h"
#include "foundation/text/Text.h"

namespace quiltmere::master {
namespace {

/// In byte order.
constexpr const char* kCandidateDelimiters[] = {"\t", " ", ",", ";"};
constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// The length of the longest delimiter that `text` begins with, or 0.
std::size_t delimiterLength(std::string_view text, const std::vector<std::string>& delimiters) {
  std::size_t length = 0;
  for (const std::string& delimiter : delimiters) {
    if (startsWith(text, delimiter)) length = std::max(length, delimiter.size());
  }
  return length;
}

}  // namespace

POSReader* POSReader::Create(const std::wstring& file) {
  RefPtr<POSReader> reader = new POSReader;
  if (reader->Open(toPath(file))) return reader.release();
  logError("Create POSReader Failed,File:", file);
  return nullptr;
}

bool POSReader::Open(const Path& file) {
  // A stream opens a folder without complaint.
  if (!isFile(file)) return false;
  stream_.open(file.string());
  if (!stream_) return false;
  Rewind();
  DetectFormat();
  // Detection has consumed lines, so the stream returns to the start for `GetData`.
  Rewind();
  return true;
}

void POSReader::DetectFormat() {
  std::string line;
  // The loop ends at the first line that holds a candidate; lines without one, such as blank
  // lines, are passed over.
  while (delimiters_.empty() && ReadLine(line)) {
    if (startsWith(line, "#") || startsWith(line, "//")) {
      ++ignoreLines_;
      continue;
    }
    for (const char* candidate : kCandidateDelimiters) {
      // Each candidate found is kept: "a, b" yields blank and comma, and later splits into "a", ""
      // and "b".
      if (line.find(candidate) != std::string::npos) delimiters_.emplace_back(candidate);
    }
  }
}

void POSReader::Rewind() {
  // Spreadsheets begin their exports with a mark that would hide a comment or spoil the first name.
  std::string start(kByteOrderMark.size(), '\0');
  // Detection may have run to the end of the file, and `seekg` does nothing while the fail flag is
  // set.
  stream_.clear();
  stream_.seekg(0).read(start.data(), static_cast<std::streamsize>(start.size()));
  if (start == kByteOrderMark) return;
  // A file shorter than the mark makes the read fail, so the flags are cleared again before
  // seeking.
  stream_.clear();
  stream_.seekg(0);
}

bool POSReader::ReadLine(std::string& line) {
  if (!std::getline(stream_, line)) return false;
  // This also removes the carriage return of Windows line ends, and any tabs or blanks at the end,
  // which therefore make no empty fields.
  line = std::string(trim(line, kWhiteSpace));
  return true;
}

bool POSReader::GetData(std::vector<std::string>& fields) {
  fields.clear();
  std::string line;
  // `exchange` returns the old flag, so the skipping runs on the first call only.
  if (!std::exchange(headerSkipped_, true)) {
    for (int skipped = 0; skipped < ignoreLines_ && stream_; ++skipped) ReadLine(line);
  }
  if (!ReadLine(line)) return false;
  SplitLine(line, delimiters_, fields);
  return true;
}

void POSReader::SplitLine(std::string_view line, const std::vector<std::string>& delimiters,
                          std::vector<std::string>& fields) {
  std::size_t fieldStart = 0;
  for (std::size_t position = 0; position < line.size();) {
    const std::size_t length = delimiterLength(line.substr(position), delimiters);
    if (length == 0) {
      ++position;
      continue;
    }
    fields.emplace_back(line.substr(fieldStart, position - fieldStart));
    position += length;
    fieldStart = position;
  }
  // With a comma as delimiter, "a,b," gives two fields, since nothing is left after the last
  // comma. Without delimiters even an empty line gives one empty field.
  if (fieldStart < line.size() || delimiters.empty()) fields.emplace_back(line.substr(fieldStart));
}

void POSReader::SetDelimiters(const std::vector<std::string>& delimiters) {
  std::set<std::string> distinct(delimiters.begin(), delimiters.end());
  distinct.erase("");
  if (!distinct.empty()) delimiters_.assign(distinct.begin(), distinct.end());
}

void POSReader::SetIgnoreLines(int count) {
  if (count >= 0) ignoreLines_ = count;
}

}  // namespace quiltmere::master
