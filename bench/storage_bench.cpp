// Loading and saving 1000 books, each beside floors: the least work the
// same job could take. Some floors are references only (one read, one
// write); the ones with targets do what the job must do, plainly: the
// allocations a load needs, the crash-safe replace a save needs.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "catalogue/catalogue.h"
#include "menu/catalogue_io.h"

namespace quillmere::bench {

namespace {

void writeWhole(const char* path, const std::vector<unsigned char>& image, Durability durability,
                int flags = O_TRUNC) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  if (fd < 0) throw std::runtime_error("cannot open the floor's file");
  if (::write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) {
    throw std::runtime_error("short write");
  }
  if (durability == Durability::kSynced) ::fsync(fd);
  ::close(fd);
}

// A directory with a CATALOGUE of 1000 sample books in it, and its image.
struct SampleFile {
  SampleFile() {
    fillSampleCatalogue(theCatalogue());
    image = imageOf(theCatalogue());
    writeWhole(kCatalogueFile, image, Durability::kUnsynced);
  }
  ScratchDirectory directory;
  std::vector<unsigned char> image;
};

bool readWhole(unsigned char* into, std::size_t size) {
  int fd = ::open(kCatalogueFile, O_RDONLY | O_CLOEXEC);
  ssize_t n = ::read(fd, into, size);
  ::close(fd);
  return n == static_cast<ssize_t>(size);
}

void BM_LoadOurs(benchmark::State& state) {
  SampleFile file;
  CapturedOutput output;
  for (auto _ : state) {
    state.PauseTiming();
    resetCatalogue(theCatalogue());
    output.text().clear();
    state.ResumeTiming();
    loadCatalogue();
  }
  if (theCatalogue().count != kMaxBooks) state.SkipWithError("the catalogue did not load");
}

void BM_LoadOneRead(benchmark::State& state) {
  SampleFile file;
  std::vector<unsigned char> buffer(file.image.size());
  for (auto _ : state) {
    if (!readWhole(buffer.data(), buffer.size())) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}

// What any load must do besides the read: one allocation per book, each
// freed outside the timing as the catalogue's are.
void BM_LoadReadAndAllocations(benchmark::State& state) {
  SampleFile file;
  std::vector<unsigned char> buffer(file.image.size());
  std::vector<std::unique_ptr<Book>> books(kMaxBooks);
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& book : books) book.reset();
    state.ResumeTiming();
    if (!readWhole(buffer.data(), buffer.size())) state.SkipWithError("short read");
    for (auto& book : books) book.reset(new Book);
    benchmark::DoNotOptimize(books.data());
    benchmark::ClobberMemory();
  }
}

// Runs `job` in a child process and waits for it: memory the job touches
// is fresh, as in a program just started. Call giveBackFreedMemory first,
// or the child's heap is the parent's freed one and each page it touches
// is copied rather than given fresh.
void giveBackFreedMemory() { ::malloc_trim(0); }

template <typename Job>
void inAFreshProcess(benchmark::State& state, Job job) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(job() ? 0 : 1);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || status != 0) {
    state.SkipWithError("the child failed");
  }
}

void BM_FreshLoadOurs(benchmark::State& state) {
  SampleFile file;
  resetCatalogue(theCatalogue());
  CapturedOutput output;
  giveBackFreedMemory();
  for (auto _ : state) {
    inAFreshProcess(state, [] {
      loadCatalogue();
      return theCatalogue().count == kMaxBooks;
    });
  }
}

void BM_FreshLoadReadIntoFreshMemory(benchmark::State& state) {
  SampleFile file;
  resetCatalogue(theCatalogue());
  const std::size_t size = file.image.size();
  giveBackFreedMemory();
  for (auto _ : state) {
    inAFreshProcess(state, [size] {
      void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      return memory != MAP_FAILED && readWhole(static_cast<unsigned char*>(memory), size);
    });
  }
}

void BM_SaveOurs(benchmark::State& state, Durability durability) {
  ScratchDirectory directory;
  CapturedOutput output;
  fillSampleCatalogue(theCatalogue());
  for (auto _ : state) {
    saveCatalogue(durability);
    state.PauseTiming();
    output.text().clear();
    state.ResumeTiming();
  }
}

void BM_SaveOneWrite(benchmark::State& state, Durability durability) {
  ScratchDirectory directory;
  fillSampleCatalogue(theCatalogue());
  const std::vector<unsigned char> image = imageOf(theCatalogue());
  for (auto _ : state) writeWhole(kCatalogueFile, image, durability);
}

// The replace a save must do so that a crash leaves the old file or the
// new one: a new file written (and synced), renamed over the old, and the
// directory synced.
void BM_SaveCrashSafe(benchmark::State& state, Durability durability) {
  ScratchDirectory directory;
  fillSampleCatalogue(theCatalogue());
  const std::vector<unsigned char> image = imageOf(theCatalogue());
  for (auto _ : state) {
    writeWhole(".CATALOGUE.new", image, durability, O_EXCL);
    ::rename(".CATALOGUE.new", kCatalogueFile);
    if (durability == Durability::kSynced) {
      int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::fsync(fd);
      ::close(fd);
    }
  }
}

}  // namespace

BENCHMARK(BM_LoadOurs)->Name("load/ours");
BENCHMARK(BM_LoadOneRead)->Name("load/one read");
BENCHMARK(BM_LoadReadAndAllocations)->Name("load/one read and 1000 allocations");
BENCHMARK(BM_FreshLoadOurs)->Name("load in a fresh process/ours");
BENCHMARK(BM_FreshLoadReadIntoFreshMemory)->Name("load in a fresh process/one read into fresh memory");
BENCHMARK_CAPTURE(BM_SaveOurs, synced, Durability::kSynced)->Name("save with fsync/ours");
BENCHMARK_CAPTURE(BM_SaveOneWrite, synced, Durability::kSynced)
    ->Name("save with fsync/one write and fsync");
BENCHMARK_CAPTURE(BM_SaveCrashSafe, synced, Durability::kSynced)
    ->Name("save with fsync/crash-safe replace");
BENCHMARK_CAPTURE(BM_SaveOurs, unsynced, Durability::kUnsynced)->Name("save without fsync/ours");
BENCHMARK_CAPTURE(BM_SaveOneWrite, unsynced, Durability::kUnsynced)
    ->Name("save without fsync/one write");
BENCHMARK_CAPTURE(BM_SaveCrashSafe, unsynced, Durability::kUnsynced)
    ->Name("save without fsync/replace without fsync");

}  // namespace quillmere::bench
