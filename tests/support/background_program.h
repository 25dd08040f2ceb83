#ifndef QUILLMERE_TESTS_SUPPORT_BACKGROUND_PROGRAM_H_
#define QUILLMERE_TESTS_SUPPORT_BACKGROUND_PROGRAM_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace quillmere::testing {

// A program left running in a directory while the test does something
// else there: no controlling terminal, standard input a pipe that stays
// open until finish(), standard output collected.
class BackgroundProgram {
 public:
  // build/quillmere, the menu program or a command with `args`.
  static BackgroundProgram menu(const std::string& dir);
  static BackgroundProgram command(const std::string& dir, const std::vector<std::string>& args);

  BackgroundProgram(BackgroundProgram&& other) noexcept;
  ~BackgroundProgram();  // kills and reaps a program still running

  // Waits up to ten seconds for standard output to hold `text`.
  bool waitForOutput(const std::string& text);
  // Sends `input`, closes standard input and waits for the end: the exit
  // status, or 128 + the signal.
  int finish(const std::string& input = "");
  void kill(int signal);
  const std::string& output() const { return output_; }

 private:
  BackgroundProgram(const std::string& dir, const std::vector<std::string>& argv);
  void drain();

  pid_t pid_ = -1;
  int input_ = -1;
  int outputFd_ = -1;
  std::string output_;
};

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_BACKGROUND_PROGRAM_H_
