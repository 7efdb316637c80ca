/*
 * Works on paths as text, without asking the file system. Stored paths may bring either separator
 * or a drive letter; isStoredAbsolute sorts them, staysInsideFolder judges the relative ones, and
 * resolveStoredPath joins them without making that check itself.
 */
#include "foundation/platform/Path.h"

#include <algorithm>

#include "foundation/text/Text.h"

namespace quiltmere {
namespace {

constexpr std::string_view kSeparators = "/\\";

// C: and c:/a count as drives, but C:a does not, because a separator must follow the colon.
bool startsWithDrive(const std::string& text) {
  const std::string start = toLowerAscii(text.substr(0, 2));
  return start.size() == 2 && start[0] >= 'a' && start[0] <= 'z' && start[1] == ':' &&
         (text.size() == 2 || kSeparators.find(text[2]) != kSeparators.npos);
}

}  // namespace

Path toPath(std::wstring_view text) { return toUTF8(text); }

std::wstring toWide(const Path& path) { return utf8ToWide(path.string()); }

Path withSuffix(const Path& path, std::string_view suffix) { return concat(path, suffix); }

std::string lowerCaseExtension(const Path& path) { return toLowerAscii(path.extension().string()); }

std::string quotedPath(const Path& path) {
  std::string text = "\"";
  for (const char c : path.string()) {
    // A file named a&b comes out as "a&&b".
    if (c == '"' || c == '&') text += '&';
    text += c;
  }
  return text + '"';
}

std::wstring toForwardSlashes(std::wstring text) {
  std::replace(text.begin(), text.end(), L'\\', L'/');
  return text;
}

Path toForwardSlashes(const Path& path) {
  std::string text = path.string();
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

bool isPathComponent(std::string_view name) {
  // The length counts UTF-8 bytes: 100 characters of three bytes each are too long.
  return !name.empty() && name != "." && name != ".." && name.size() <= kMaxFileNameBytes &&
         name.find_first_of(kSeparators) == name.npos && name.find('\0') == name.npos;
}

bool isPathComponent(std::wstring_view name) { return isPathComponent(toUTF8(name)); }

bool isStoredAbsolute(const Path& stored) {
  return stored.string().find_first_of(kSeparators) == 0 || startsWithDrive(stored.string());
}

bool staysInsideFolder(const Path& stored) {
  if (isStoredAbsolute(stored) || stored.string().find('\0') != std::string::npos) return false;
  int depth = 0;
  for (const Path& element : toForwardSlashes(stored)) {
    if (element == "..") {
      // Tested at every step and not only at the end: a/../../b/c reaches depths 1, 0 and -1 and
      // is refused there, although later names would raise the depth again.
      if (--depth < 0) return false;
    } else if (element != ".") {
      ++depth;
    }
  }
  return true;
}

Path resolveStoredPath(const Path& folder, const Path& stored) {
  return isStoredAbsolute(stored) ? stored : folder / toForwardSlashes(stored);
}

Path getRelativePath(const Path& from, const Path& to) {
  const Path fromFolder = from.parent_path();
  const Path toFolder = to.parent_path();
  auto [up, down] =
      std::mismatch(fromFolder.begin(), fromFolder.end(), toFolder.begin(), toFolder.end());
  Path relative;
  // Every folder left over in from costs one step up: from /a/b/x to /a/c/y the way is ../c/y.
  for (; up != fromFolder.end(); ++up) {
    if (*up != ".") relative /= "..";
  }
  for (; down != toFolder.end(); ++down) relative /= *down;
  return relative / to.filename();
}

}  // namespace quiltmere
