#ifndef QUILLMERE_CONSOLE_PAGER_H_
#define QUILLMERE_CONSOLE_PAGER_H_

#include <string>
#include <string_view>

namespace quillmere {

enum class PagerOutcome {
  kShown,       // the pager took the text and ended well (or was quit early)
  kNotStarted,  // there is no such program: the text is still to be shown
  kFailed,      // it ran and failed; `why` says how
};

struct PagerRun {
  PagerOutcome outcome;
  std::string why;  // for kNotStarted and kFailed, in words
};

// Shows `text` through `command`, as $PAGER gives it: words to run as
// they are, or, when it holds shell syntax (quotes, $, |, ...), a command
// for sh. Waits for the pager to end; meanwhile SIGINT and SIGQUIT go to
// the pager alone, and a pager quit before the end of the text is no
// failure.
PagerRun showThroughPager(const std::string& command, std::string_view text);

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_PAGER_H_
