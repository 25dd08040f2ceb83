#include "csvtool/command_line.h"

int main(int argc, char** argv) { return quillmere::csv::runCsvTool(argc, argv); }
