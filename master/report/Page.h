#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "foundation/text/Text.h"

namespace quiltmere::master {

/// Text from anywhere, as it may stand between the tags of a page.
std::string escapeHtml(std::string_view text);
std::string escapeHtml(std::wstring_view text);

/// The translation of a key, escaped.
std::string label(const std::wstring& key);

/// Six digits, or "--" for a value that is absent or not finite.
std::string figure(std::optional<double> value);

/// As `figure`, with a blank before a value.
std::string optionalFigure(std::optional<double> value);

/// The lines of the report's page. Every argument is markup: escape what comes from the project.
class Page {
 public:
  /// Most cells close with "</td>"; some of figures close with this.
  static constexpr std::string_view kLooseCellEnd = " </td >";

  explicit Page(std::ostream& stream) : stream_(stream) {}

  template <class... Parts>
  void Line(const Parts&... parts) {
    stream_ << concat(parts...) << '\n';
  }

  /// A heading whose arrow hides and shows all up to `EndSection`.
  void BeginSection(std::string_view id, const std::wstring& titleKey);
  void EndSection() { Line("</div>"); }

  /// A table of labels and values.
  void BeginList() { Line("<table class = \"normal\">"); }
  template <class... Parts>
  void ListRow(std::string_view name, const Parts&... value) {
    Line("<tr class = \"normal\">");
    Line("<td class = \"normal\">", name, "</td>");
    Line("<td class = \"normal\">", value..., "</td>");
    EndRow();
  }

  /// A table with ruled cells.
  void BeginGrid() { Line("<table class = \"table_header\" >"); }
  void BeginRow() { Line("<tr class = \"table_header\" >"); }
  void HeaderCell(std::string_view text) { Line("<th class = \"table_header\" >", text, "</th>"); }
  void HeaderRow(std::initializer_list<const wchar_t*> keys);
  template <class Value>
  void Cell(const Value& value, std::string_view end = "</td>") {
    Line("<td class = \"table_header\" >", value, end);
  }

  void EndRow() { Line("</tr>"); }
  void EndTable() { Line("</table>"); }

 private:
  std::ostream& stream_;
};

}  // namespace quiltmere::master
