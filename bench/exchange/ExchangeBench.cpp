#include <clocale>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <omp.h>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/XMLException.hpp>

#include "bench/support/Targets.h"
#include "core/camera/Calibration.h"
#include "core/xml/XercesManager.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/Encoding.h"
#include "master/exchange/BlockExchangeXMLReader.h"
#include "master/exchange/ImportExportProjectCC.h"
#include "master/project/Project.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SurveyProject.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

constexpr double kSpareMegabytes = 300;

/// Times a survey of 500 photos and 100,000 tie points, whose document has about 58 MB.
constexpr int kSmall = 4;
constexpr int kLarge = 16;
/// 32,000 photos and 6.4 million tie points, made only where the machine holds them.
constexpr int kHuge = 64;

/// What a survey needs while it is made and imported, for each time the base, with room to spare:
/// its document (58 MB) and the imported project (15 MB) on disk, and the most that the process
/// holds (30 MB), while the survey is exported or the document imported.
constexpr double kDiskMegabytesPerScale = 120;
constexpr double kMemoryMegabytesPerScale = 60;

const test::TempFolder& documentFolder() {
  static const test::TempFolder folder;
  return folder;
}

Path documentPath(int scale) { return documentFolder() / (std::to_string(scale) + ".xml"); }

/// Why the survey cannot be made here, or nothing.
std::string whyNotMade(int scale) {
  const double needed = scale;
  boost::system::error_code error;
  const auto disk = boost::filesystem::space(documentFolder().Path(), error);
  if (error || static_cast<double>(disk.available) / 1e6 < kDiskMegabytesPerScale * needed) {
    return "the free disk space would not hold the document and its project";
  }
  if (test::availableMegabytes() < kMemoryMegabytesPerScale * needed) {
    return "the free memory would not hold the survey";
  }
  return {};
}

double documentMegabytes(int scale) {
  return static_cast<double>(fileSize(documentPath(scale)).value_or(0)) / 1e6;
}

/// A block of `strips` strips of `photosPerStrip` photos, with their tie points.
RefPtr<AeroTriangulation> surveyBlock(Project& project, int photosPerStrip, int strips,
                                      int trackCount) {
  test::SyntheticSurvey survey;
  survey.frame = test::SyntheticSurvey::Frame::Ecef;
  survey.photosPerStrip = photosPerStrip;
  survey.strips = strips;
  survey.trackCount = trackCount;
  return test::addSurveyBlock(project, *survey.Build());
}

bool exportWithTiePoints(AeroTriangulation& block, const Path& file) {
  ATExportOptions options;
  options.ExportTiePoints = true;
  return RefPtr<ImportExportProjectCC>(ImportExportProjectCC::Create())
      ->ExportAT(file, &block, options);
}

/// Also leaves the documents that the other benchmarks read.
void exportBlock(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  if (const std::string why = whyNotMade(scale); !why.empty()) return bench::skip(state, why);
  const int side = static_cast<int>(std::lround(std::sqrt(scale)));
  const RefPtr<Project> project = Project::Create();
  const auto block = surveyBlock(*project, 25 * side, 20 * side, 100'000 * scale);
  for (auto _ : state) {
    if (!exportWithTiePoints(*block, documentPath(scale))) state.SkipWithError("failed");
  }
}
BENCHMARK(exportBlock)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge)->Apply(bench::once);

void bareSaxPass(benchmark::State& state) {
  // Xerces opens the file by a name in the locale's encoding.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  const auto parser = core::XercesManager::Instance()->CreateReader();
  xercesc::DefaultHandler handler;
  parser->setContentHandler(&handler);
  parser->setErrorHandler(&handler);
  const Path file = documentPath(static_cast<int>(state.range(0)));
  if (!isFile(file)) return bench::skip(state, "its document was not made");
  for (auto _ : state) {
    // The handler of a bare pass throws at the first fault, as on a document cut by a full disk.
    try {
      parser->parse(toUtf16(toWide(file)).c_str());
    } catch (const xercesc::SAXParseException&) {
      state.SkipWithError("the document is not well formed");
    } catch (const xercesc::XMLException&) {
      state.SkipWithError("the document cannot be read");
    }
  }
}

void parseIntoRecords(benchmark::State& state) {
  const RefPtr<BlockExchangeXMLReader> reader =
      BlockExchangeXMLReader::Create(documentPath(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    if (!reader || !reader->Parse()) state.SkipWithError("failed");
  }
}
BENCHMARK(parseIntoRecords)->Arg(kSmall)->Apply(bench::repeat);

void importBlock(benchmark::State& state) {
  static std::map<int, double> peaks;
  const int scale = static_cast<int>(state.range(0));
  const Path file = documentPath(scale);
  if (!isFile(file)) return bench::skip(state, "its document was not made");
  const test::TempFolder folder;
  const RefPtr<Project> project = Project::Create();
  project->SetName(L"project");
  project->SetProjectDir(folder.Path());
  const RefPtr<ImportExportProjectCC> exchange = ImportExportProjectCC::Create();
  test::resetPeakMemory();
  for (auto _ : state) {
    if (!exchange->ImportAT(file, project.get(), L"")) state.SkipWithError("failed");
  }
  const double peak = test::peakMegabytes();
  peaks[scale] = peak;
  state.counters["peak"] = peak;
  state.counters["allowed"] = documentMegabytes(scale) / 2 + kSpareMegabytes;
  if (scale == kLarge && peaks.count(kSmall)) {
    state.counters["peakGrowth"] = peak / peaks[kSmall];
    state.counters["dataGrowth"] = documentMegabytes(kLarge) / documentMegabytes(kSmall);
  }
}
BENCHMARK(importBlock)->Arg(kHuge)->Apply(bench::once);
/// In turns, so that a moment of load weighs on the import and its yardstick alike.
const int importRounds = bench::alternate({{"bareSaxPass", bareSaxPass, {kSmall, kLarge}},
                                           {"importBlock", importBlock, {kSmall, kLarge}}},
                                          3);

/// Every core kept busy by another process, as engines beside a client keep them.
class BusyCores {
 public:
  BusyCores() {
    for (unsigned core = 0; core < std::thread::hardware_concurrency(); ++core) {
      spinners_.push_back(std::make_unique<test::ChildProcess>([] {
        for (volatile bool spinning = true; spinning;) {
        }
        return true;
      }));
    }
  }

 private:
  std::vector<std::unique_ptr<test::ChildProcess>> spinners_;
};

/// A small block's import opens a dozen parallel loops. With the argument 1, on one thread.
void importSmallBlockOnBusyCores(benchmark::State& state) {
  static const test::TempFolder folder;
  const Path file = folder / "small.xml";
  if (!isFile(file)) {
    const RefPtr<Project> project = Project::Create();
    if (!exportWithTiePoints(*surveyBlock(*project, 10, 10, 2000), file)) {
      return state.SkipWithError("failed");
    }
  }
  // Each repetition imports into a project of its own: a second project in one folder is refused.
  static int run = 0;
  const RefPtr<Project> project = Project::Create();
  project->SetName(L"project");
  project->SetProjectDir(folder / std::to_string(run++));
  const int threads = omp_get_max_threads();
  if (state.range(0) == 1) omp_set_num_threads(1);
  const RefPtr<ImportExportProjectCC> exchange = ImportExportProjectCC::Create();
  const BusyCores busy;
  for (auto _ : state) {
    if (!exchange->ImportAT(file, project.get(), L"")) state.SkipWithError("failed");
  }
  omp_set_num_threads(threads);
}
BENCHMARK(importSmallBlockOnBusyCores)->Arg(0)->Arg(1)->Apply(bench::repeat);

const bench::Targets targets({
    {"importing a small block on busy cores / on one thread",
     {"importSmallBlockOnBusyCores/0"},
     {"importSmallBlockOnBusyCores/1"},
     1.2},
    {"parsing 400,000 tie points into records / a bare SAX pass",
     {"parseIntoRecords/4"},
     {"bareSaxPass/4"},
     2.5},
    {"exporting 1.6 million tie points / a bare SAX pass",
     {"exportBlock/16"},
     {"bareSaxPass/16"},
     2},
    {"importing them / a bare SAX pass", {"importBlock/16"}, {"bareSaxPass/16"}, 1.5},
    {"importing them / a quarter of them", {"importBlock/16"}, {"importBlock/4"}, 6},
    {"peak MB of that import / half the file + 300",
     {"importBlock/16", "peak"},
     {"importBlock/16", "allowed"},
     1},
    {"peak MB of importing 6.4 million tie points / half the file + 300",
     {"importBlock/64", "peak"},
     {"importBlock/64", "allowed"},
     1},
    {"its peak from 4 to 16 times / the growth of the file",
     {"importBlock/16", "peakGrowth"},
     {"importBlock/16", "dataGrowth"},
     1},
});

}  // namespace
}  // namespace quiltmere::master
