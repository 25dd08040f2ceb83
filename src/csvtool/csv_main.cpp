#include <csignal>

#include "csvtool/command_line.h"

int main(int argc, char** argv) {
  // A file-size limit then fails a write with EFBIG, which is reported,
  // instead of killing the tool in the middle of it.
  std::signal(SIGXFSZ, SIG_IGN);
  return quillmere::csv::runCsvTool(argc, argv);
}
