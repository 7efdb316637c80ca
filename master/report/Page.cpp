/*
 * Turns text, translation keys and numbers into markup, and writes the section and header-row
 * pieces of a page. `Page::Line` escapes nothing, so outside text has to pass through `escapeHtml`
 * or `label` before it gets there.
 */
#include "master/report/Page.h"

#include "foundation/storage/LanguageTools.h"

namespace quiltmere::master {

std::string escapeHtml(std::string_view text) {
  constexpr std::string_view kSpecial = "&<>\"'";
  constexpr const char* kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
  std::string escaped;
  for (const char c : text) {
    // The index in `kSpecial` picks the entity, so both lists must keep the same order: '<' at 1
    // gives "&lt;". A single pass never escapes the '&' of an entity it has just written.
    if (const std::size_t special = kSpecial.find(c); special != kSpecial.npos) {
      escaped += kEntities[special];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string escapeHtml(std::wstring_view text) { return escapeHtml(toUTF8(text)); }

std::string label(const std::wstring& key) { return escapeHtml(translate(key)); }

std::string figure(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return "--";
  // A coefficient that came out as -0 reads as a sign error.
  return concat(*value == 0 ? 0.0 : *value);
}

std::string optionalFigure(std::optional<double> value) {
  // A NaN that is present gives " --", an absent value "--".
  return (value ? " " : "") + figure(value);
}

void Page::BeginSection(std::string_view id, const std::wstring& titleKey) {
  // The id "project" yields `project_div` and `arrow_project`, which the click hands to `toggle`.
  Line("<h2 id = '", id, "'>", label(titleKey),
       "<img style = 'float: right; vertical-align: middle; cursor: pointer;' src = 'icons/up.png' "
       "alt = '' id = 'arrow_",
       id, "' class = 'showHideImage' onclick = \"toggle('", id, "_div','arrow_", id,
       "')\" /></h2>");
  Line("\t<div id = '", id, "_div'>");
}

void Page::HeaderRow(std::initializer_list<const wchar_t*> keys) {
  BeginRow();
  for (const wchar_t* key : keys) HeaderCell(label(key));
  EndRow();
}

}  // namespace quiltmere::master
