#ifndef QUILLMERE_CSVTOOL_COMMAND_LINE_H_
#define QUILLMERE_CSVTOOL_COMMAND_LINE_H_

namespace quillmere::csv {

// Runs quillmere-csv with its arguments and returns the exit status: 0 on
// success or --help, 1 when the command fails, 2 on a usage error.
int runCsvTool(int argc, char** argv);

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSVTOOL_COMMAND_LINE_H_
