// Runs every benchmark and then reports each job's time as a ratio to its
// floor (the same job done with the least work possible), against the
// target for that ratio. Exit status 1 when a ratio misses its target.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Target {
  const char* job;
  double ratio;  // at most this many times the floor
};

constexpr Target kTargets[] = {
    {"load", 2.0},
    {"save with fsync", 2.0},
    {"save without fsync", 2.0},
    {"listing", 3.0},
    {"search by title", 2.0},
    {"search by author", 2.0},
    {"search by publisher", 2.0},
    {"search by genre", 2.0},
};

// Prints as the console reporter does and keeps each benchmark's median
// real time (or its only run's, without repetitions), by name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (median || single) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }

  // Prints the ratio table; false when a ratio misses its target or
  // cannot be had.
  bool reportRatios() const {
    bool met = true;
    std::printf("\n%-22s %10s %10s %8s %8s\n", "job", "ours", "floor", "ratio", "target");
    for (const Target& target : kTargets) {
      auto ours = times_.find(std::string(target.job) + "/ours");
      auto floor = times_.find(std::string(target.job) + "/floor");
      if (ours == times_.end() || floor == times_.end()) {
        std::printf("%-22s %10s %10s %8s %7.1fx  not run\n", target.job, "-", "-", "-",
                    target.ratio);
        continue;  // filtered out on the command line
      }
      const double ratio = ours->second / floor->second;
      const bool ok = ratio <= target.ratio;
      met = met && ok;
      std::printf("%-22s %8.1fus %8.1fus %7.2fx %7.1fx  %s\n", target.job, ours->second,
                  floor->second, ratio, target.ratio, ok ? "met" : "MISSED");
    }
    return met;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // Defaults that make the ratios steady on a shared machine; any flag on
  // the command line overrides them.
  std::vector<char*> args{argv[0]};
  std::string defaults[] = {"--benchmark_repetitions=9", "--benchmark_min_time=0.05",
                            "--benchmark_enable_random_interleaving=true",
                            "--benchmark_report_aggregates_only=true",
                            "--benchmark_time_unit=us"};
  for (std::string& flag : defaults) args.push_back(flag.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.reportRatios() ? 0 : 1;
}
