#include <clocale>

#include <xercesc/sax2/DefaultHandler.hpp>

#include "bench/support/Targets.h"
#include "core/camera/Calibration.h"
#include "core/xml/XercesManager.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/Encoding.h"
#include "master/exchange/BlockExchangeXMLReader.h"
#include "master/exchange/ImportExportProjectCC.h"
#include "master/project/Project.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SurveyProject.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

constexpr double kSpareMegabytes = 300;

/// The side of the survey is this many times that of 500 photos and 250,000 tie points.
constexpr int kQuarter = 1;
constexpr int kWhole = 2;

Path documentPath(int scale) {
  static const test::TempFolder folder;
  return folder / (std::to_string(scale) + ".xml");
}

/// Also leaves the documents that the other benchmarks read.
void exportBlock(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  test::SyntheticSurvey survey;
  survey.frame = test::SyntheticSurvey::Frame::Ecef;
  survey.photosPerStrip = 25 * scale;
  survey.strips = 20 * scale;
  survey.trackCount = 250'000 * scale * scale;
  const RefPtr<Project> project = Project::Create();
  const auto block = test::addSurveyBlock(*project, *survey.Build());
  const RefPtr<ImportExportProjectCC> exchange = ImportExportProjectCC::Create();
  ATExportOptions options;
  options.ExportTiePoints = true;
  for (auto _ : state) {
    if (!exchange->ExportAT(documentPath(scale), block.get(), options))
      state.SkipWithError("failed");
  }
}
BENCHMARK(exportBlock)->Arg(kQuarter)->Arg(kWhole)->Apply(bench::repeat);

void bareSaxPass(benchmark::State& state) {
  // Xerces opens the file by a name in the locale's encoding.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  const auto parser = core::XercesManager::Instance()->CreateReader();
  xercesc::DefaultHandler handler;
  parser->setContentHandler(&handler);
  parser->setErrorHandler(&handler);
  for (auto _ : state) parser->parse(toUtf16(toWide(documentPath(kWhole))).c_str());
}
BENCHMARK(bareSaxPass)->Apply(bench::repeat);

void parseIntoRecords(benchmark::State& state) {
  const RefPtr<BlockExchangeXMLReader> reader =
      BlockExchangeXMLReader::Create(documentPath(kWhole));
  for (auto _ : state) {
    if (!reader || !reader->Parse()) state.SkipWithError("failed");
  }
}
BENCHMARK(parseIntoRecords)->Apply(bench::repeat);

void importBlock(benchmark::State& state) {
  const Path file = documentPath(static_cast<int>(state.range(0)));
  const test::TempFolder folder;
  const RefPtr<Project> project = Project::Create();
  project->SetName(L"project");
  project->SetProjectDir(folder.Path());
  const RefPtr<ImportExportProjectCC> exchange = ImportExportProjectCC::Create();
  test::resetPeakMemory();
  for (auto _ : state) {
    if (!exchange->ImportAT(file, project.get(), L"")) state.SkipWithError("failed");
  }
  state.counters["peak"] = test::peakMegabytes();
  state.counters["allowed"] =
      static_cast<double>(fileSize(file).value_or(0)) / 1e6 + kSpareMegabytes;
}
BENCHMARK(importBlock)->Arg(kQuarter)->Arg(kWhole)->Apply(bench::repeat);

const bench::Targets targets({
    {"parsing a million tie points / a bare SAX pass", {"parseIntoRecords"}, {"bareSaxPass"}, 2.5},
    {"exporting them / a bare SAX pass", {"exportBlock/2"}, {"bareSaxPass"}, 2},
    {"importing them / a quarter of the area", {"importBlock/2"}, {"importBlock/1"}, 6},
    {"peak MB of that import / file size + 300",
     {"importBlock/2", "peak"},
     {"importBlock/2", "allowed"},
     1},
});

}  // namespace
}  // namespace quiltmere::master
