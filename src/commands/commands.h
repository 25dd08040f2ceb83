#ifndef QUILLMERE_COMMANDS_COMMANDS_H_
#define QUILLMERE_COMMANDS_COMMANDS_H_

#include <CLI/CLI.hpp>

#include <functional>

namespace quillmere::commands {

// What runs a command once its command line is parsed: the exit status,
// 0 on success and 1 when it fails (search: 1 when nothing is found;
// duplicates: 1 when there are some), after explaining on standard error.
using CommandRun = std::function<int()>;

// Each declares its command's arguments and options on `command` and
// gives back what runs it. One file a command.
CommandRun declareList(CLI::App& command);
CommandRun declareSearch(CLI::App& command);
CommandRun declareShow(CLI::App& command);
CommandRun declareAdd(CLI::App& command);
CommandRun declareEdit(CLI::App& command);
CommandRun declareRemove(CLI::App& command);
CommandRun declareDuplicates(CLI::App& command);
CommandRun declareExport(CLI::App& command);
CommandRun declareImport(CLI::App& command);
CommandRun declareCheck(CLI::App& command);
CommandRun declareHistory(CLI::App& command);
CommandRun declareDiff(CLI::App& command);
CommandRun declareUndo(CLI::App& command);
CommandRun declareRecover(CLI::App& command);
CommandRun declareSet(CLI::App& command);
CommandRun declareLend(CLI::App& command);
CommandRun declareReturn(CLI::App& command);
CommandRun declareStats(CLI::App& command);

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_COMMANDS_H_
