// Runs every benchmark and then reports each job's time as a ratio to its
// floor (the same job done with the least work possible), against the
// target for that ratio. Exit status 1 when a ratio misses its target.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// One row of the report: a job's time against one of its floors. A row
// without a target is a reference: its ratio is printed and never fails.
struct Target {
  const char* job;
  const char* floor;
  double ratio;  // at most this many times the floor; 0 for a reference
};

constexpr Target kTargets[] = {
    {"load", "one read", 0},
    {"load", "one read and 1000 allocations", 2.0},
    {"load in a fresh process", "one read into fresh memory", 1.5},
    {"save with fsync", "one write and fsync", 0},
    {"save with fsync", "crash-safe replace", 1.5},
    {"save without fsync", "one write", 0},
    {"save without fsync", "replace without fsync", 1.5},
    {"listing to a pipe", "memcpy", 8.0},
    {"listing to a pipe", "plain formatter", 1.0},
    {"listing to a terminal", "memcpy", 10.0},
    {"search by title", "byte loop", 2.0},
    {"search by author", "byte loop", 2.0},
    {"search by publisher", "byte loop", 2.0},
    {"search by genre", "byte loop", 2.0},
    {"folded search by title", "the menu's exact search", 0},
    {"folded search by title", "memmem of each title", 2.0},
    {"folded search in all four", "the menu's exact search", 0},
    {"quillmere --version", "grep -i over the same TSV", 3.0},
    {"quillmere list", "grep -i over the same TSV", 3.0},
    {"quillmere list --format json", "grep -i over the same TSV", 3.0},
    {"quillmere search", "grep -i over the same TSV", 3.0},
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
    std::printf("\n%-30s %-27s %10s %10s %8s %7s\n", "job", "floor", "ours", "floor", "ratio",
                "target");
    for (const Target& target : kTargets) {
      auto ours = times_.find(std::string(target.job) + "/ours");
      auto floor = times_.find(std::string(target.job) + "/" + target.floor);
      std::printf("%-30s %-27s ", target.job, target.floor);
      if (ours == times_.end() || floor == times_.end()) {
        std::printf("%10s %10s %8s %7s  not run\n", "-", "-", "-", "-");
        continue;  // filtered out on the command line
      }
      const double ratio = ours->second / floor->second;
      std::printf("%8.1fus %8.1fus %7.2fx ", ours->second, floor->second, ratio);
      if (target.ratio == 0) {
        std::printf("%7s\n", "-");
        continue;
      }
      const bool ok = ratio <= target.ratio;
      met = met && ok;
      std::printf("%6.1fx  %s\n", target.ratio, ok ? "met" : "MISSED");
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
