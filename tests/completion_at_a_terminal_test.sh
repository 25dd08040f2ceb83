#!/usr/bin/env bash
# Types at bash, in tmux, with quillmere's completion loaded, and reads the
# line that Tab leaves: a directory is completed with its slash and no
# space, a name with a blank is escaped, a command with a space after it.
# Usage: completion_at_a_terminal_test.sh SOURCE_DIRECTORY
set -euo pipefail
completion=$1/completions/quillmere
work=$(mktemp -d)
socket="$work/tmux.socket"
# The shell may still be writing in $work as the server goes; the clean-up
# must not decide the test's result.
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; sleep 0.2
      rm -rf "$work" 2>/dev/null || true' EXIT
mkdir -p "$work/books" "$work/my shelf"
: > "$work/goodreads.csv"

tmux -S "$socket" new-session -d -x 120 -y 10 \
  "env -i HOME=$work HISTFILE= TERM=xterm PS1='$ ' bash --norc --noprofile -i"
tmux -S "$socket" send-keys "cd '$work' && source '$completion' && clear" Enter

# The last prompt line on the screen, or nothing while there is none yet
# (a loaded machine may take a while to start the shell).
promptLine() {
  tmux -S "$socket" capture-pane -p | grep '^\$' | tail -1 || true
}
# Waits until the shell shows an empty prompt, and nothing above it (tmux
# drops the prompt's trailing blank).
awaitEmptyPrompt() {
  for _ in $(seq 100); do
    [[ $(tmux -S "$socket" capture-pane -p | grep -c .) == 1 && $(promptLine) == '$' ]] &&
      return 0
    sleep 0.1
  done
  echo "the shell never showed an empty prompt:"
  tmux -S "$socket" capture-pane -p
  exit 1
}
awaitEmptyPrompt

failures=0
# Types `keys` (Tab as \t), then "X", and checks that the line is `expected`.
typed() {
  local keys=$1 expected=$2 line=""
  tmux -S "$socket" send-keys -l "$(printf '%b' "$keys")X"
  for _ in $(seq 50); do
    line=$(promptLine)
    [[ $line == *X ]] && break
    sleep 0.1
  done
  if [[ $line != "\$ $expected" ]]; then
    echo "typed '$keys': the line is '$line', not '\$ $expected'"
    failures=$((failures + 1))
  fi
  tmux -S "$socket" send-keys C-c
  tmux -S "$socket" send-keys C-l
  awaitEmptyPrompt
}

typed 'quillmere -C bo\t' 'quillmere -C books/X'
typed 'quillmere -C my\t' 'quillmere -C my\ shelf/X'
typed 'quillmere import bo\t' 'quillmere import books/X'
typed 'quillmere import good\t' 'quillmere import goodreads.csv X'
typed 'quillmere -C books li\t' 'quillmere -C books list X'
typed 'quillmere list --sort sur\t' 'quillmere list --sort surnameX'
typed 'quillmere list --format js\t' 'quillmere list --format jsonX'
typed 'quillmere help dup\t' 'quillmere help duplicates X'
exit $((failures > 0))
