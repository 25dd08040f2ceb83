// Loading and saving 1000 books, each beside the least work the same job
// could take: one read of the whole file, one write of the whole image.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "bench_support.h"
#include "dialogue/catalogue_io.h"

namespace quillmere::bench {

namespace {

void writeWhole(const char* path, const std::vector<unsigned char>& image, Durability durability) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("cannot open the floor's file");
  if (::write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) {
    throw std::runtime_error("short write");
  }
  if (durability == Durability::kSynced) ::fsync(fd);
  ::close(fd);
}

void BM_LoadOurs(benchmark::State& state) {
  ScratchDirectory directory;
  CapturedOutput output;
  fillSampleCatalogue(theCatalogue());
  writeWhole(kCatalogueFile, imageOf(theCatalogue()), Durability::kUnsynced);
  for (auto _ : state) {
    state.PauseTiming();
    resetCatalogue(theCatalogue());
    output.text().clear();
    state.ResumeTiming();
    loadCatalogue();
  }
  if (theCatalogue().count != kMaxBooks) state.SkipWithError("the catalogue did not load");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(imageOf(theCatalogue()).size()));
}

void BM_LoadFloor(benchmark::State& state) {
  ScratchDirectory directory;
  fillSampleCatalogue(theCatalogue());
  const std::vector<unsigned char> image = imageOf(theCatalogue());
  writeWhole(kCatalogueFile, image, Durability::kUnsynced);
  std::vector<unsigned char> buffer(image.size());
  for (auto _ : state) {
    int fd = ::open(kCatalogueFile, O_RDONLY | O_CLOEXEC);
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(image.size())) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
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

void BM_SaveFloor(benchmark::State& state, Durability durability) {
  ScratchDirectory directory;
  fillSampleCatalogue(theCatalogue());
  const std::vector<unsigned char> image = imageOf(theCatalogue());
  for (auto _ : state) writeWhole(kCatalogueFile, image, durability);
}

}  // namespace

BENCHMARK(BM_LoadOurs)->Name("load/ours");
BENCHMARK(BM_LoadFloor)->Name("load/floor");
BENCHMARK_CAPTURE(BM_SaveOurs, synced, Durability::kSynced)->Name("save with fsync/ours");
BENCHMARK_CAPTURE(BM_SaveFloor, synced, Durability::kSynced)->Name("save with fsync/floor");
BENCHMARK_CAPTURE(BM_SaveOurs, unsynced, Durability::kUnsynced)->Name("save without fsync/ours");
BENCHMARK_CAPTURE(BM_SaveFloor, unsynced, Durability::kUnsynced)->Name("save without fsync/floor");

}  // namespace quillmere::bench
