// The main menu, the quit questions and the console keys, end to end.
#include <csignal>
#include <string>
#include <vector>

#include "support/dialogue_text.h"
#include "support/scenario.h"

namespace quillmere::testing {
namespace {

Session typedAhead(std::string input, std::vector<std::string> keys) {
  Session s = typed(std::move(input), std::move(keys));
  s.typeAhead = true;
  s.consoleEcho = false;
  return s;
}

// Standard input a line at a time, each once its prompt has come out: a
// prompt not flushed before the program waits never comes, and the run
// times out.
Session answeredAtEachPrompt() {
  Session s = script("");
  s.answers = {{kChoose, "1\n"},
               {"Enter title (ENTER to quit): ", "Dune\n"},
               {"Enter author name: ", "Frank Herbert\n"},
               {"Enter bublisher: ", "Chilton\n"},
               {"Enter genre: ", "SF\n"},
               {"Enter copyright date <year>: ", "1965\n"},
               {"Enter edition: ", "1\n"},
               {"Enter number of pages: ", "412\n"},
               {"Enter title (ENTER to quit): ", "\n"},
               {kChoose, "6\n"},
               {kSure, "y\n"},
               {kSave, "n\n"}};
  return s;
}

Session interrupted(int signal) {
  Session s;
  s.input = "6\n";
  s.keys = {sendSignal(signal)};
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogue, ScenarioTest,
    ::testing::Values(
        Scenario{"InvalidSelectionsRepeatOnlyThePrompt",
                 typed("0\n7\n-1\nabc\n\n0000000006\n+7\n- 6\n6\n", {"y", "n"}),
                 kFirstMenu + times(8, kPick) + kQuit, 0, "yn"},
        Scenario{"NineCharactersAreKept", typed("000000006\n", {"y", "n"}), kFirstMenu + kQuit, 0,
                 "yn"},
        Scenario{"BlanksBeforeAndLettersAfterTheNumber", typed("  3\n3abc\n\t6\r\n", {"y", "n"}),
                 kFirstMenu + kPick + kMenu + kPick + kMenu + kQuit, 0, "yn"},
        Scenario{"QuitDeclinedReturnsToTheMenu", typed("6\n6\n", {"n", "y", "n"}),
                 kFirstMenu + kPick + kSure + "\n\n" + kMenu + kQuit, 0, "nyn"},
        Scenario{"UpperCaseAnswers", typed("6\n6\n", {"N", "Y", "N"}),
                 kFirstMenu + kPick + kSure + "\n\n" + kMenu + kQuit, 0, "NYN"},
        Scenario{"OtherKeysAskAgain",
                 typed("6\n",
                       {"\x03", "\r", "\x7f", "\x1b", "\x1bOP", "\xc3\xa9", "\x1a",
                        "\x1b[1;5A\x1b[I\x1b[<0;10;5My", "\x1b[24~", "\x1b[A", "n"}),
                 kFirstMenu + kPick + kSure + times(8, "\n" + kSure) + "\n" + kSave +
                     times(4, "\n" + kSave) + "\n",
                 0, "\x03\r\b^[\xc3\xa9\x1a" "yn"},
        Scenario{"KeysTypedAheadAreKept", typedAhead("6\n6\n", {"n", "y", "n"}),
                 kFirstMenu + kPick + kSure + "\n\n" + kMenu + kQuit, 0, "nyn"},
        Scenario{"TerminatedWhileWaitingForAKey", interrupted(SIGTERM), kFirstMenu + kPick + kSure,
                 128 + SIGTERM},
        Scenario{"HungUpWhileWaitingForAKey", interrupted(SIGHUP), kFirstMenu + kPick + kSure,
                 128 + SIGHUP},
        Scenario{"InterruptedWhileWaitingForAKey", interrupted(SIGINT), kFirstMenu + kPick + kSure,
                 128 + SIGINT},
        Scenario{"AnswersFromInputWithoutAConsole", script("6\n\nx\nno\n6\nyes\nNo\n"),
                 kFirstMenu + kPick + kSure + "\n" + kSure + "\n" + kSure + "\n\n" + kMenu + kPick +
                     kSure + "\n" + kSave + "\n"},
        Scenario{"EndOfInputAtTheMenu", script(""), kFirstMenu + kPick},
        Scenario{"EndOfInputAtTheMenuWithAConsole", typed("3\n", {}),
                 kFirstMenu + kPick + kMenu + kPick},
        Scenario{"EndOfInputAtAQuestion", script("6\n"), kFirstMenu + kPick + kSure + "\n"},
        Scenario{"LastLineWithoutNewline", script("6\ny\nn"), kFirstMenu + kQuit},
        Scenario{"EachAnswerAfterItsPrompt", answeredAtEachPrompt(),
                 kFirstMenu + kPick + kEntryPrompts + kEntryEnd + kMenu + kQuit}),
    scenarioName);

// A console whose settings cannot be changed to take a single key: the
// answer is read from standard input, as without a console, and the key
// typed at the console is left there.
TEST(KeyMode, RefusedByTheConsoleLeavesTheAnswerToInput) {
  Session s = typed("6\nn\n", {"n"});
  s.faults = {{"ioctl", "TCSETS", 1, "EIO", "", "/dev/tty"}};
  Outcome got = runProgram(s);
  EXPECT_FALSE(got.timedOut) << got.output;
  EXPECT_EQ(got.output, kFirstMenu + kPick + kSure + "\n\n" + kMenu + kPick);
  EXPECT_EQ(got.unsentKeys, "n");
  EXPECT_TRUE(got.terminalRestored);
}

// A console that fails as the key is read: the answer is read from
// standard input too, and the question is not asked again and again.
TEST(KeyMode, AConsoleThatCannotBeReadLeavesTheAnswerToInput) {
  Session s = typed("6\nn\n", {"n"});
  s.faults = {{"read", "", 1, "EIO", "", "/dev/tty"}};
  Outcome got = runProgram(s);
  EXPECT_FALSE(got.timedOut) << got.output;
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.output, kFirstMenu + kPick + kSure + "\n\n" + kMenu + kPick);
  EXPECT_TRUE(got.terminalRestored);
}

// Stopped at a question (kill -TSTP) and brought back with fg: the user
// has the terminal as it was while the program is stopped; afterwards the
// question is asked again on the fresh line, and keys count without Enter.
TEST(StopAndContinue, AtAQuestionTheTerminalIsGivenBackAndKeyModeTakenUpAgain) {
  Session s = typed("6\n", {});
  s.keys = {stopAndContinue(), key("y"), key("n")};
  s.jobControl = true;
  Outcome got = runProgram(s);
  EXPECT_FALSE(got.timedOut) << got.output;
  EXPECT_TRUE(got.restoredWhileStopped);
  EXPECT_EQ(got.output, kFirstMenu + kQuit);
  EXPECT_EQ(got.echo, kSure + "yn");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.unsentKeys, "");
  EXPECT_TRUE(got.terminalRestored);
}

// Stopped by SIGSTOP, which cannot be caught, the program cannot give
// the terminal back; once continued it takes key mode up again from the
// shell's settings, and asks the question again.
TEST(StopAndContinue, AfterAStopItCouldNotCatchKeyModeIsTakenUpAgain) {
  Session s = typed("6\n", {});
  s.keys = {stoppedByForce(), key("y"), key("n")};
  s.jobControl = true;
  Outcome got = runProgram(s);
  EXPECT_FALSE(got.timedOut) << got.output;
  EXPECT_EQ(got.output, kFirstMenu + kQuit);
  EXPECT_EQ(got.echo, kSure + "yn");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.unsentKeys, "");
  EXPECT_TRUE(got.terminalRestored);
}

// A second stop gives the terminal back as the first did: the stop's
// handler is in place again after each.
TEST(StopAndContinue, EveryStopGivesTheTerminalBack) {
  Session s = typed("6\n", {});
  s.keys = {stopAndContinue(), stopAndContinue(), stopAndContinue(), key("y"), key("n")};
  s.jobControl = true;
  Outcome got = runProgram(s);
  EXPECT_FALSE(got.timedOut) << got.output;
  EXPECT_TRUE(got.restoredWhileStopped);
  EXPECT_EQ(got.output, kFirstMenu + kQuit);
  EXPECT_TRUE(got.echo.ends_with(kSure + "yn")) << got.echo;
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.unsentKeys, "");
  EXPECT_TRUE(got.terminalRestored);
}

// Runs `steps` at a terminal without line editing (TERM=dumb): every
// step must be typed, every line read by the terminal's line discipline,
// and the program end well with the terminal as it was.
void expectPlainSession(const std::vector<TerminalStep>& steps) {
  TerminalSession s;
  s.term = "dumb";
  s.steps = steps;
  Outcome got = runAtTerminal(s);
  EXPECT_FALSE(got.timedOut) << got.output;
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.unsentKeys, "");
  EXPECT_TRUE(got.terminalRestored);
  EXPECT_FALSE(got.lineTypedInKeyMode) << "something other than the line discipline read a line";
}

// At a terminal without line editing, lines are read as the terminal's
// line discipline gives them, and Ctrl+D on an empty line is an empty
// answer: the program goes on.
TEST(AtAPlainTerminal, CtrlDAtTheMenuAsksAgain) {
  expectPlainSession({{kChoose, "\x04", true}, {kChoose, "6\n", true}, {kSure, "y"}, {kSave, "n"}});
}

// A stop at a line prompt, after a question answered by a key, leaves the
// line to the terminal's line discipline: key mode, left after the key, is
// not taken up again when the program goes on.
TEST(AtAPlainTerminal, AStopAtALinePromptLeavesTheLineToTheLineDiscipline) {
  expectPlainSession({{kChoose, "6\n", true},
                      {kSure, "n"},
                      {kChoose, "", true, SIGTSTP},
                      {"", "6\n", true},
                      {kSure, "y"},
                      {kSave, "n"}});
}

}  // namespace
}  // namespace quillmere::testing
