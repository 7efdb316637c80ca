/*
 * Runs the registered benchmarks and judges their figures against declared limits. `Targets`
 * objects at namespace scope fill a shared list before `main` starts; `main` then runs the
 * benchmarks through a collector that keeps the lowest value of each figure, and prints one
 * verdict per target. The exit code reports failure when a benchmark failed or a target was
 * missed, but not when a case was skipped.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "bench/support/Targets.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::bench {
namespace {

constexpr std::string_view kSkipped = "skipped: ";

// A local static is built on first use. Constructors in other source files call this before
// `main`, in no fixed order, when a namespace-scope vector might not exist yet.
std::vector<Target>& declaredTargets() {
  static std::vector<Target> targets;
  return targets;
}

class FigureCollector : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Repetitions also yield aggregates such as the mean, which are not measurements of their
      // own.
      if (run.run_type != Run::RT_Iteration) continue;
      std::string name = run.run_name.function_name;
      // Leaves out the suffixes that the library adds for iterations and repetitions, so that
      // targets can use plain names such as "openProject/8000".
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      if (run.error_occurred) {
        std::printf("%s: %s\n", name.c_str(), run.error_message.c_str());
        // An error without the prefix fails the whole program. Either way the run leaves no
        // figure.
        anyFailed_ |= run.error_message.compare(0, kSkipped.size(), kSkipped) != 0;
        continue;
      }
      // The accumulated time covers all iterations: 6 s over 100 of them is 0.06 s.
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      // Time is stored under an empty counter name. Repetitions of 2.1, 1.9 and 2.4 s leave 1.9.
      KeepLowest({name}, seconds);
      std::printf("%-40s %10.4g s", name.c_str(), seconds);
      for (const auto& [counter, value] : run.counters) {
        KeepLowest({name, counter}, value);
        std::printf("  %s %.4g", counter.c_str(), static_cast<double>(value));
      }
      std::printf("\n");
    }
  }

  bool AnyFailed() const { return anyFailed_; }

  /// NaN for a figure that was not measured.
  double ValueOf(const Figure& figure) const {
    const auto found = values_.find({figure.benchmark, figure.counter});
    return found == values_.end() ? std::nan("") : found->second;
  }

 private:
  void KeepLowest(const Figure& figure, double value) {
    // `fmin` ignores a NaN beside a number, so the first value replaces the missing one.
    values_[{figure.benchmark, figure.counter}] = std::fmin(ValueOf(figure), value);
  }

  std::map<std::pair<std::string, std::string>, double> values_;
  bool anyFailed_ = false;
};

bool printVerdict(const Target& target, const FigureCollector& figures) {
  const double measured = figures.ValueOf(target.measured);
  const double yardstick = figures.ValueOf(target.yardstick);
  // Not a miss: a filter or a lack of room may have left the figure out, and real errors are
  // counted by the collector.
  if (std::isnan(measured) || std::isnan(yardstick)) {
    std::printf("%-60s %50s\n", target.name.c_str(), "skipped");
    return true;
  }
  const char* unit = target.measured.counter.empty() ? "s" : " ";
  const bool met = measured / yardstick <= target.maxRatio;
  std::printf("%-60s %10.4g %s %10.4g %s %8.3f %8.3f  %s\n", target.name.c_str(), measured, unit,
              yardstick, unit, measured / yardstick, target.maxRatio, met ? "ok" : "MISSED");
  return met;
}

}  // namespace

Targets::Targets(const std::vector<Target>& targets) {
  declaredTargets().insert(declaredTargets().end(), targets.begin(), targets.end());
}

// Only marks the run; the caller must still return.
void skip(benchmark::State& state, const std::string& why) {
  state.SkipWithError((std::string(kSkipped) + why).c_str());
}

// Three repetitions call the function three times, setup included, with one timed iteration each.
void repeat(benchmark::internal::Benchmark* benchmark) { benchmark->Iterations(1)->Repetitions(3); }

void once(benchmark::internal::Benchmark* benchmark) { benchmark->Iterations(1); }

// Registers round by round, so that two benchmarks run as A, B, A, B and a slow spell of the
// machine weighs on both. Rounds share a name, so their figures merge into the lowest. The
// returned value lets a namespace-scope constant trigger the registration.
int alternate(const std::vector<Alternated>& benchmarks, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    for (const Alternated& alternated : benchmarks) {
      if (alternated.arguments.empty()) {
        benchmark::RegisterBenchmark(alternated.name.c_str(), alternated.function)->Iterations(1);
      }
      for (const std::int64_t argument : alternated.arguments) {
        benchmark::RegisterBenchmark(alternated.name.c_str(), alternated.function)
            ->Arg(argument)
            ->Iterations(1);
      }
    }
  }
  return rounds;
}

}  // namespace quiltmere::bench

int main(int argc, char** argv) {
  using namespace quiltmere;
  benchmark::Initialize(&argc, argv);
  bench::FigureCollector figures;
  {
    const test::TempFolder userFolder;
    const test::LogCapture quiet;
    benchmark::RunSpecifiedBenchmarks(&figures);
  }
  std::printf("%-60s %12s %12s %8s %8s\n", "", "measured", "yardstick", "ratio", "at most");
  bool allMet = !figures.AnyFailed();
  // `&=` does not short-circuit, so the remaining targets are still printed after a miss.
  for (const auto& target : bench::declaredTargets()) allMet &= printVerdict(target, figures);
  return allMet ? EXIT_SUCCESS : EXIT_FAILURE;
}
