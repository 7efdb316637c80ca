/*
 * Writes the report's section on control points: one table for the control points and, if there
 * are any, a second for the check points. Each table walks the whole point list and keeps those of
 * its role. Writing a point's row also stores its figures by column, so the RMS and median rows
 * must come after the point rows.
 */
#include <array>
#include <numeric>

#include "foundation/Statistics.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/ControlPoint.h"
#include "master/report/Sections.h"

namespace quiltmere::master {
namespace {

// Indexes both the texts of a row and the stored values. The order is that of the last five
// headings, and EndWithFigures compares against kError, so it cannot change alone.
enum Column { kRmsPixels, kRmsMetres, kError, kHorizontalError, kVerticalError, kColumnCount };

enum class Role { Control, Check };

/// The errors of the control points, or those of the check points.
class ErrorTable {
 public:
  ErrorTable(Page& page, const ATReport& report, Role role)
      : page_(page), report_(report), role_(role) {}

  void Write() {
    page_.BeginGrid();
    page_.BeginRow();
    WideHeader(9, role_ == Role::Check ? L"检查点误差" : L"控制点误差");
    page_.EndRow();
    page_.HeaderRow({L"名称", L"类型", L"照片数", L"精度(meters)", L"RMS (pixels)", L"RMS (meters)",
                     L"三维误差(meters)", L"水平误差(meters)", L"高程误差(meters)"});
    for (const auto& point : report_.GetAT().GetControlPointList()) {
      if (point->IsCheckPoint() == (role_ == Role::Check)) WritePointRow(*point);
    }
    WriteRmsRow();
    WriteMedianRow();
    page_.EndTable();
  }

 private:
  using Row = std::array<std::string, kColumnCount>;

  /// Name, type, photos and accuracy.
  static constexpr int kLeadingColumns = 4;

  void WideHeader(int columns, const wchar_t* key) {
    page_.Line("<th class = \"row_header2\" colspan=\"", columns, "\" >", label(key), "</th>");
  }

  std::string TypeText(ControlPoint::Category category) const {
    // Indexed by the category's number, so the order must match the enumeration. An empty name is
    // caught before the lookup.
    constexpr const wchar_t* kKeys[] = {L"水平+垂直", L"水平", L"垂直"};
    const std::string name = categoryName(category);
    return role_ == Role::Check || name.empty() ? name : label(kKeys[static_cast<int>(category)]);
  }

  void WritePointRow(const ControlPoint& point) {
    page_.BeginRow();
    page_.Cell(escapeHtml(point.GetName()));
    page_.Cell(TypeText(point.GetCategory()));
    page_.Cell(point.GetMeasurements().size());
    page_.Cell(concat(label(L"水平:"), point.GetHorizontalPrecision(), "</br>", label(L"高程:"),
                      point.GetVerticalPrecision()));
    const auto& all = report_.GetControlPointStatistics();
    const auto found = all.find(point.GetName());
    // A point without statistics still gets its row, with five empty figures, and adds nothing to
    // the summary rows.
    EndWithFigures(found == all.end() ? Row() : Record(found->second));
  }

  /// Keeps the point's figures for the summary rows, and gives their texts.
  Row Record(const ControlPointStatistics& point) {
    const auto keep = [&](Column column, double value) {
      // A single NaN or infinity would spoil the RMS of the whole column, so such values are not
      // stored.
      if (std::isfinite(value)) values_[column].push_back(value);
      return figure(value);
    };
    // A missing RMS counts as 0 in the summary rows, while the text of its cell is left to
    // optionalFigure. A missing offset stores nothing and leaves its three cells empty.
    keep(kRmsPixels, point.RmsReprojectionError().value_or(0));
    keep(kRmsMetres, point.RmsRayDistance().value_or(0));
    Row row = {optionalFigure(point.RmsReprojectionError()),
               optionalFigure(point.RmsRayDistance())};
    if (point.offset) {
      row[kError] = keep(kError, point.offset->error);
      row[kHorizontalError] = keep(kHorizontalError, point.offset->horizontalError);
      row[kVerticalError] = keep(kVerticalError, point.offset->verticalError);
    }
    return row;
  }

  void WriteRmsRow() {
    Row row;
    for (int column = 0; column < kColumnCount; ++column) {
      const std::vector<double>& values = values_[column];
      // The product of the list with itself is the sum of squares: 3 and 4 give 25, and the RMS is
      // sqrt(25 / 2), about 3.54.
      const double squares = std::inner_product(values.begin(), values.end(), values.begin(), 0.0);
      row[column] =
          figure(values.empty() ? 0 : std::sqrt(squares / static_cast<double>(values.size())));
    }
    page_.BeginRow();
    WideHeader(kLeadingColumns, L"RMS");
    EndWithFigures(row);
  }

  void WriteMedianRow() {
    page_.BeginRow();
    WideHeader(kLeadingColumns, L"中位数");
    for (std::vector<double>& values : values_) {
      // A column without values is blank here, but goes through figure as 0 in the RMS row.
      page_.Cell(values.empty() ? "" : figure(median(values.begin(), values.end())),
                 Page::kLooseCellEnd);
    }
    page_.EndRow();
  }

  void EndWithFigures(const Row& row) {
    for (int column = 0; column < kColumnCount; ++column) {
      page_.Cell(row[column], column <= kError ? Page::kLooseCellEnd : "</td>");
    }
    page_.EndRow();
  }

  Page& page_;
  const ATReport& report_;
  Role role_;
  std::array<std::vector<double>, kColumnCount> values_;
};

}  // namespace

void WriteControlPointSection(Page& page, const ATReport& report) {
  const auto& points = report.GetAT().GetControlPointList();
  page.BeginSection("controlpoint", L"控制点");
  ErrorTable(page, report, Role::Control).Write();
  // The table of control points is written even when it has none. One for check points would then
  // hold only headings and summaries, so it is left out.
  if (std::any_of(points.begin(), points.end(),
                  [](const auto& point) { return point->IsCheckPoint(); })) {
    page.Line("<p></p>");
    ErrorTable(page, report, Role::Check).Write();
  }
  page.EndSection();
}

}  // namespace quiltmere::master
