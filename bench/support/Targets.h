#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

// A target compares two figures of one run, so that it holds on a slow machine as on a fast one:
//
//   BENCHMARK(inflateWithOurs)->Apply(bench::repeat);
//   BENCHMARK(inflateWithZlib)->Apply(bench::repeat);
//   const bench::Targets targets({{"gzip", {"inflateWithOurs"}, {"inflateWithZlib"}, 1 / 0.7}});

namespace quiltmere::bench {

/// A benchmark's best wall-clock time for one iteration, or the lowest value of one of its
/// counters.
struct Figure {
  /// With its arguments, if any: "submitJobs/4000".
  std::string benchmark;
  std::string counter = {};
};

struct Target {
  std::string name;
  Figure measured;
  Figure yardstick;
  /// The largest acceptable measured / yardstick: 0.5 is "at least twice as fast".
  double maxRatio;
};

/// Declares targets, as a constant at namespace scope.
struct Targets {
  explicit Targets(const std::vector<Target>& targets);
};

/// Marks a benchmark that cannot run here (a sample file or a tool is missing): it is reported as
/// skipped, with the reason, and so are the targets that need its figures; neither fails the run.
void skip(benchmark::State& state, const std::string& why);

/// Runs a benchmark three times, or once, with one iteration each.
void repeat(benchmark::internal::Benchmark* benchmark);
void once(benchmark::internal::Benchmark* benchmark);

/// A benchmark to alternate with others, with the arguments to run it with, if any.
struct Alternated {
  std::string name;
  void (*function)(benchmark::State&);
  std::vector<std::int64_t> arguments = {};
};

/// Registers benchmarks to run one after the other, each with each of its arguments, round after
/// round, once each time: a moment of load, or a slow sync of the disk, then weighs on each alike,
/// and the best of each counts. Returns the number of rounds.
int alternate(const std::vector<Alternated>& benchmarks, int rounds = 7);

}  // namespace quiltmere::bench
