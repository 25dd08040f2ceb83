#ifndef QUILLMERE_BENCH_BENCH_SUPPORT_H_
#define QUILLMERE_BENCH_BENCH_SUPPORT_H_

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "console/output.h"

namespace quillmere::bench {

// A full catalogue of plausible books (about 170 bytes of listing each),
// the same every run.
void fillSampleCatalogue(Catalogue& catalogue, int count = kMaxBooks);

// The CATALOGUE file image of `catalogue`, encoded by the program's own
// record format.
std::vector<unsigned char> imageOf(const Catalogue& catalogue);

// Sends the program's output to a string while it lives, formatted as for
// a terminal when asked.
class CapturedOutput {
 public:
  explicit CapturedOutput(bool terminal = false) { redirectOutput(&sink_, terminal); }
  ~CapturedOutput() { redirectOutput(nullptr); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::string& text() { return sink_; }

 private:
  std::string sink_;
};

// A fresh directory under $TMPDIR (or /tmp) that the process works in
// while it lives; removed with everything in it afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::string previous_;
  std::string path_;
};

}  // namespace quillmere::bench

#endif  // QUILLMERE_BENCH_BENCH_SUPPORT_H_
