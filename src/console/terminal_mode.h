#ifndef QUILLMERE_CONSOLE_TERMINAL_MODE_H_
#define QUILLMERE_CONSOLE_TERMINAL_MODE_H_

namespace quillmere {

// The controlling terminal, opened on first use and kept open; -1 when the
// process has none.
int consoleFd();

// Puts the console into key mode: no line editing, no echo, no signals
// from keys, no flow control, no CR-to-NL mapping, reads of single bytes.
// Pending input is kept. The user's settings are saved first and come back
// with leaveKeyMode(), at exit, and when the process is ended by SIGTERM,
// SIGHUP, SIGQUIT or SIGINT. Returns false when the mode cannot be set.
// `erase` receives the user's erase character.
//
// When the process is stopped in key mode (SIGTSTP), the user's settings
// come back first; when it is continued, key mode is set again and
// keyModeResumed() turns true once.
bool enterKeyMode(int* erase);
void leaveKeyMode();
bool keyModeResumed();

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_TERMINAL_MODE_H_
