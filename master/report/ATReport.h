#pragma once

#include "General/Common/RefPtr.h"
#include "General/Common/Referenced.h"
#include "foundation/platform/Path.h"
#include "master/report/CoverageImages.h"
#include "master/report/ReportStatistics.h"

namespace quiltmere::master {

class AeroTriangulation;
class Page;

/// The quality report of one AT block. Its figures are computed once, when it is made.
class ATReport : public Referenced {
 public:
  /// Null for a null block, and with an ERROR line for one that cannot be read or calibrated.
  static ATReport* Create(AeroTriangulation* block);
  ~ATReport() override;

  /// Writes the page, in UTF-8 and the user's language, with the folders "icons" and "images"
  /// beside it. A picture that cannot be written does not fail the page.
  bool WriteHTML(const Path& file) const;

  const AeroTriangulation& GetAT() const { return *at_; }
  const ReportStatistics& GetStatistics() const { return statistics_; }
  const std::map<std::wstring, ControlPointStatistics>& GetControlPointStatistics() const {
    return controlPointStatistics_;
  }
  /// None when no photo sees any ground.
  const std::optional<CoverageImages>& GetCoverage() const { return coverage_; }

 private:
  explicit ATReport(AeroTriangulation* block);

  bool ComputeRMSStatistics();
  void WritePage(Page& page, const Path& imagesFolder) const;

  RefPtr<AeroTriangulation> at_;
  ReportStatistics statistics_;
  std::map<std::wstring, ControlPointStatistics> controlPointStatistics_;
  std::optional<CoverageImages> coverage_;
};

}  // namespace quiltmere::master
