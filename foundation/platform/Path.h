#pragma once

#include <string>
#include <string_view>

#include <boost/filesystem/path.hpp>

#if defined(__GNUC__) && !defined(__clang__)
// Boost converts wide paths by the locale, and throws on non-ASCII text under LC_ALL=C. Such a
// conversion is easy to write by accident, since it is implicit: make it a build error.
namespace boost::filesystem::path_traits {
[[gnu::error("convert wide paths with toPath")]] void convert(const wchar_t*, const wchar_t*,
                                                              std::string&, const codecvt_type&);
[[gnu::error("convert paths to wide text with toWide")]] void convert(const char*, const char*,
                                                                      std::wstring&,
                                                                      const codecvt_type&);
}  // namespace boost::filesystem::path_traits
#endif

namespace quiltmere {

/// A file-system path, whose narrow form is UTF-8.
using Path = boost::filesystem::path;

/// The most bytes in one file name.
constexpr std::size_t kMaxFileNameBytes = 255;

/// The only way between wide text and paths.
Path toPath(std::wstring_view text);
std::wstring toWide(const Path& path);

/// The path with `suffix` after its last character: "a.prj" and ".bak" give "a.prj.bak".
Path withSuffix(const Path& path, std::string_view suffix);

/// The extension with its dot, in lower case.
std::string lowerCaseExtension(const Path& path);

/// The path between double quotes, with '&' before each '"' and '&' in it.
std::string quotedPath(const Path& path);

/// A copy with every '\' replaced by '/'.
std::wstring toForwardSlashes(std::wstring text);
Path toForwardSlashes(const Path& path);

/// Whether `name` names an entry directly inside a folder, and so is safe to join to one: it is not
/// empty, "." or "..", holds no separator of either kind and no NUL, and fits a file name.
bool isPathComponent(std::string_view name);
bool isPathComponent(std::wstring_view name);

/// Whether a stored path is absolute here or where it was written: it begins with a separator of
/// either kind, or with a drive letter.
bool isStoredAbsolute(const Path& stored);

/// Whether a stored path is relative and, joined to a folder, stays inside it at every step.
bool staysInsideFolder(const Path& stored);

/// Where a stored path leads. An absolute one stays as it is; a relative one, whose separators may
/// be of either kind, starts at `folder`.
Path resolveStoredPath(const Path& folder, const Path& stored);

/// The way from the folder of the file `from` to the file `to`, by their names alone.
Path getRelativePath(const Path& from, const Path& to);

}  // namespace quiltmere
