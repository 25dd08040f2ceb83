// Whole processes, started as a shell starts them, on a full CATALOGUE:
// quillmere's commands beside grep -i over the same books as TSV, the
// least a tool that reads them and prints some can cost. Start-up counts
// here: the dynamic loader, the command line, loading the catalogue.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "catalogue/catalogue.h"

extern char** environ;

namespace quillmere::bench {
namespace {

#ifndef QUILLMERE_PROGRAM
#error "QUILLMERE_PROGRAM must name the program to start"
#endif

// A directory holding a full CATALOGUE and the same books as books.tsv,
// made once for every benchmark here and removed at the end.
struct Shelf {
  std::string path;
  ~Shelf() {
    for (const char* name : {"/CATALOGUE", "/books.tsv"}) ::unlink((path + name).c_str());
    ::rmdir(path.c_str());
  }
};

const std::string& shelf() {
  static const Shelf made{[] {
    char name[] = "/tmp/quillmere-bench-XXXXXX";
    if (::mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    fillSampleCatalogue(theCatalogue());
    const std::vector<unsigned char> image = imageOf(theCatalogue());
    const std::string path = std::string(name) + "/CATALOGUE";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) {
      throw std::runtime_error("cannot write " + path);
    }
    ::close(fd);
    const std::string tsv = std::string(name) + "/books.tsv";
    const std::string command =
        "cd '" + std::string(name) + "' && '" QUILLMERE_PROGRAM "' list --format tsv > books.tsv";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot write " + tsv);
    return std::string(name);
  }()};
  return made.path;
}

// Starts `args` in the shelf with standard output to /dev/null and waits
// for it; false when it does not exit with `status`.
bool runs(const std::vector<std::string>& args, int status) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, shelf().c_str());
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int exit = 0;
  while (::waitpid(pid, &exit, 0) < 0) {
  }
  return WIFEXITED(exit) && WEXITSTATUS(exit) == status;
}

void BM_Process(benchmark::State& state, std::vector<std::string> args, int status) {
  shelf();
  for (auto _ : state) {
    if (!runs(args, status)) {
      state.SkipWithError(("'" + args[0] + " ...' failed").c_str());
      return;
    }
  }
}

// Each job beside the same floor.
struct Job {
  const char* name;
  std::vector<std::string> args;  // after the program
};

const int kRegistered = [] {
  const Job jobs[] = {
      {"quillmere --version", {"--version"}},
      {"quillmere list", {"list"}},
      {"quillmere list --format json", {"list", "--format", "json"}},
      {"quillmere search", {"search", "volume 99"}},
  };
  for (const Job& job : jobs) {
    std::vector<std::string> ours = {QUILLMERE_PROGRAM};
    ours.insert(ours.end(), job.args.begin(), job.args.end());
    benchmark::RegisterBenchmark((std::string(job.name) + "/ours").c_str(), BM_Process, ours, 0);
    benchmark::RegisterBenchmark(
        (std::string(job.name) + "/grep -i over the same TSV").c_str(), BM_Process,
        std::vector<std::string>{"grep", "-i", "volume 99", "books.tsv"}, 0);
  }
  return 0;
}();

}  // namespace
}  // namespace quillmere::bench
