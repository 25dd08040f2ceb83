#include "console/line_editor.h"

#include <histedit.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "catalogue/caret_notation.h"
#include "catalogue/utf8_length.h"
#include "console/key_decoder.h"
#include "console/output.h"
#include "console/terminal_bytes.h"

namespace quillmere {

namespace {

// What a named key becomes on the way to libedit: one sequence of each,
// bound below. Keys not here do nothing.
const char* canonicalSequence(NamedKey key) {
  switch (key) {
    case NamedKey::kUp: return "\033[A";
    case NamedKey::kDown: return "\033[B";
    case NamedKey::kRight: return "\033[C";
    case NamedKey::kLeft: return "\033[D";
    case NamedKey::kHome: return "\033[H";
    case NamedKey::kEnd: return "\033[F";
    case NamedKey::kDelete: return "\033[3~";
    default: return nullptr;
  }
}

// Never sent by the keyboard (every sequence from it is read whole and
// made canonical): puts the question's offer on the line.
constexpr char kOfferSequence[] = "\033[900~";

// A second Tab lists at most this many candidates.
constexpr std::size_t kMostListed = 100;

// The one editor of the process, and what it needs while it reads a line.
struct State {
  EditLine* editLine = nullptr;
  TerminalBytes keyboard{STDIN_FILENO};
  std::deque<wchar_t> queued;  // characters for libedit before the keyboard's
  std::map<std::string, History*, std::less<>> histories;
  std::string prompt;
  const LineQuestion* question = nullptr;
  bool offerPlaced = false;
  bool interrupted = false;
  std::string lastTab;  // the line at the last Tab that added nothing
};

// Never destroyed: the terminal is in use until the very end.
State& state() {
  static State* editor = new State;
  return *editor;
}

void queue(const char* sequence) {
  for (const char* c = sequence; *c != '\0'; ++c) state().queued.push_back(static_cast<unsigned char>(*c));
}

// libedit's source of characters: the keyboard's keys, read whole.
int nextCharacter(EditLine*, wchar_t* character) {
  State& editor = state();
  for (;;) {
    if (!editor.queued.empty()) {
      *character = editor.queued.front();
      editor.queued.pop_front();
      return 1;
    }
    KeyEvent key = readKeyEvent(editor.keyboard);
    switch (key.kind) {
      case KeyEvent::Kind::kEnd:
        return 0;
      case KeyEvent::Kind::kCharacter: {
        std::mbstate_t shift{};
        wchar_t wide;
        const std::size_t used = std::mbrtowc(&wide, key.text.data(), key.text.size(), &shift);
        if (used != key.text.size()) continue;  // not a character of the character set
        *character = wide;
        return 1;
      }
      case KeyEvent::Kind::kNamed:
        if (const char* sequence = canonicalSequence(key.named)) queue(sequence);
        continue;
      case KeyEvent::Kind::kStrayByte:
      case KeyEvent::Kind::kEscape:
      case KeyEvent::Kind::kOther:
        continue;
    }
  }
}

const char* promptOf(EditLine*) { return state().prompt.c_str(); }

unsigned char placeOffer(EditLine* editLine, int) {
  const State& editor = state();
  if (editor.question == nullptr || editor.question->offer.empty()) return CC_NORM;
  const std::string offer(editor.question->offer);
  state().offerPlaced = el_insertstr(editLine, offer.c_str()) == 0;
  return CC_REFRESH;
}

// Ctrl+C: the line is dropped, shown ended with ^C, and asked again.
unsigned char interrupt(EditLine* editLine, int) {
  state().interrupted = true;
  el_cursor(editLine, INT_MAX);
  el_insertstr(editLine, "^C");
  queue("\n");
  return CC_REFRESH;
}

// Ctrl+Z and Ctrl+\, which reach us as keys while a line is edited: the
// user's terminal settings first, then the signal, as at any prompt.
unsigned char raiseSignal(EditLine* editLine, int signal) {
  el_set(editLine, EL_PREP_TERM, 0);
  std::raise(signal);
  el_set(editLine, EL_PREP_TERM, 1);  // continued after a stop
  return CC_REDISPLAY;
}
unsigned char suspend(EditLine* editLine, int) { return raiseSignal(editLine, SIGTSTP); }
unsigned char quit(EditLine* editLine, int) { return raiseSignal(editLine, SIGQUIT); }

// `text` cut back to whole UTF-8 characters: a last character begun but
// not ended goes, and so does a last byte that begins none, since libedit
// takes no part of a text that holds one.
std::string wholeCharacters(std::string text) {
  std::size_t lead = text.size();
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return text;
  const auto length =
      static_cast<std::size_t>(utf8Length(static_cast<unsigned char>(text[lead - 1])));
  if (length == 0 || text.size() - (lead - 1) < length) text.resize(lead - 1);
  return text;
}

void listCandidates(const std::vector<std::string>& candidates) {
  std::string out = "\n";
  for (std::size_t i = 0; i < candidates.size() && i < kMostListed; ++i) {
    out += inCaretNotation(candidates[i]) + '\n';  // a stored text must not drive the terminal
  }
  if (candidates.size() > kMostListed) {
    out += "\u2026 and " + std::to_string(candidates.size() - kMostListed) + " more\n";
  }
  std::fflush(stdout);  // what libedit has written, first
  writeOut(out);
}

// Tab: adds what every candidate for the text before the cursor shares;
// a second Tab at the same place lists them, as bash does, whether the
// first added something or not.
unsigned char complete(EditLine* editLine, int) {
  State& editor = state();
  if (editor.question == nullptr || !editor.question->complete) return CC_REFRESH_BEEP;
  const LineInfo* line = el_line(editLine);
  const std::string before(line->buffer, line->cursor);
  std::vector<std::string> candidates = editor.question->complete(before);
  if (candidates.empty()) return CC_REFRESH_BEEP;
  std::string shared = candidates.front();
  for (const std::string& candidate : candidates) {
    const auto end = std::mismatch(shared.begin(), shared.end(), candidate.begin(), candidate.end());
    shared.erase(end.first, shared.end());
  }
  shared = wholeCharacters(shared);
  // Where the line stands, for a Tab that follows at the same place.
  const auto place = [](const LineInfo* now) {
    return std::string(now->buffer, now->lastchar) + '\0' +
           std::to_string(now->cursor - now->buffer);
  };
  if (shared.size() > before.size() &&
      el_insertstr(editLine, shared.substr(before.size()).c_str()) == 0) {
    editor.lastTab = place(el_line(editLine));  // so that the next Tab lists them
    return CC_REFRESH;
  }
  const std::string at = place(line);
  if (candidates.size() == 1 || at != editor.lastTab) {
    editor.lastTab = at;
    return CC_REFRESH_BEEP;
  }
  editor.lastTab.clear();
  listCandidates(candidates);
  return CC_REDISPLAY;
}

void bind(EditLine* editLine, const char* keys, const char* function) {
  el_set(editLine, EL_BIND, keys, function, nullptr);
}

void addFunction(EditLine* editLine, const char* name, unsigned char (*function)(EditLine*, int),
                 const char* keys) {
  el_set(editLine, EL_ADDFN, name, name, function);
  bind(editLine, keys, name);
}

// libedit works in characters of the locale's character set; answers are
// kept as the UTF-8 bytes typed, so the character type must be UTF-8.
bool useUtf8() {
  const auto isUtf8 = [] { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; };
  if (std::setlocale(LC_CTYPE, "") != nullptr && isUtf8()) return true;
  return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && isUtf8();
}

EditLine* makeEditLine() {
  EditLine* editLine = el_init("quillmere", stdin, stdout, stderr);
  if (editLine == nullptr) return nullptr;
  el_set(editLine, EL_EDITOR, "emacs");
  el_set(editLine, EL_SIGNAL, 1);  // the terminal is restored before any signal acts
  el_set(editLine, EL_SETTY, "-d", "-isig", nullptr);  // Ctrl+C, Z and \ come as keys
  el_set(editLine, EL_GETCFN, nextCharacter);
  el_set(editLine, EL_PROMPT, promptOf);
  // The keys users know from their shell.
  bind(editLine, "\033[A", "ed-prev-history");
  bind(editLine, "\033[B", "ed-next-history");
  bind(editLine, "\033[C", "ed-next-char");
  bind(editLine, "\033[D", "ed-prev-char");
  bind(editLine, "\033[H", "ed-move-to-beg");
  bind(editLine, "\033[F", "ed-move-to-end");
  bind(editLine, "\033[3~", "ed-delete-next-char");
  bind(editLine, "\001", "ed-move-to-beg");        // Ctrl+A
  bind(editLine, "\005", "ed-move-to-end");        // Ctrl+E
  bind(editLine, "\013", "ed-kill-line");          // Ctrl+K: to the end
  bind(editLine, "\025", "vi-kill-line-prev");     // Ctrl+U: to the start
  bind(editLine, "\027", "ed-delete-prev-word");   // Ctrl+W: the word before
  bind(editLine, "\010", "ed-delete-prev-char");   // Ctrl+H
  bind(editLine, "\177", "ed-delete-prev-char");   // Backspace
  addFunction(editLine, "quillmere-complete", complete, "\t");
  addFunction(editLine, "quillmere-interrupt", interrupt, "\003");
  addFunction(editLine, "quillmere-suspend", suspend, "\032");
  addFunction(editLine, "quillmere-quit", quit, "\034");
  addFunction(editLine, "quillmere-offer", placeOffer, kOfferSequence);
  return editLine;
}

History* historyNamed(std::string_view name) {
  State& editor = state();
  auto found = editor.histories.find(name);
  if (found != editor.histories.end()) return found->second;
  History* history = history_init();
  HistEvent event;
  ::history(history, &event, H_SETSIZE, 500);
  ::history(history, &event, H_SETUNIQUE, 1);
  editor.histories.emplace(std::string(name), history);
  return history;
}

}  // namespace

LineEditor* LineEditor::forTerminal() {
  static LineEditor* editor = []() -> LineEditor* {
    const char* terminal = std::getenv("TERM");
    if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1 || terminal == nullptr ||
        *terminal == '\0' || std::strcmp(terminal, "dumb") == 0 || !useUtf8()) {
      return nullptr;
    }
    state().editLine = makeEditLine();
    return state().editLine != nullptr ? new LineEditor : nullptr;
  }();
  return editor;
}

std::optional<std::string> LineEditor::read(const LineQuestion& question, bool& offerPlaced) {
  State& editor = state();
  editor.prompt = question.prompt;
  editor.question = &question;
  el_set(editor.editLine, EL_HIST, history, historyNamed(question.history));
  std::optional<std::string> answer;
  for (;;) {
    editor.interrupted = false;
    editor.offerPlaced = false;
    editor.lastTab.clear();
    editor.queued.clear();
    if (!question.offer.empty()) queue(kOfferSequence);
    int count = 0;
    const char* line = el_gets(editor.editLine, &count);
    if (editor.interrupted) continue;  // Ctrl+C: the same question again
    if (line != nullptr && count > 0) {
      answer.emplace(line, static_cast<std::size_t>(count));
      if (answer->back() == '\n') answer->pop_back();
    }
    break;
  }
  offerPlaced = editor.offerPlaced;
  editor.question = nullptr;
  return answer;
}

void LineEditor::remember(const LineQuestion& question, const std::string& answer) {
  HistEvent event;
  ::history(historyNamed(question.history), &event, H_ENTER, answer.c_str());
}

}  // namespace quillmere
