#!/usr/bin/env bash
# Types at bash, in tmux, with quillmere's completion loaded, and reads the
# line that Tab leaves: a directory is completed with its slash and no
# space, a name with a blank is escaped, a command with a space after it.
# Usage: completion_at_a_terminal_test.sh SOURCE_DIRECTORY
set -euo pipefail
completion=$1/completions/quillmere
work=$(mktemp -d)
socket="$work/tmux.socket"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/books" "$work/my shelf"
: > "$work/goodreads.csv"

tmux -S "$socket" new-session -d -x 120 -y 10 \
  "env -i HOME=$work TERM=xterm PS1='$ ' bash --norc --noprofile -i"
tmux -S "$socket" send-keys "cd '$work' && source '$completion' && clear" Enter
sleep 0.5

failures=0
# Types `keys` (Tab as \t), then "X", and checks that the line is `expected`.
typed() {
  local keys=$1 expected=$2 line=""
  tmux -S "$socket" send-keys -l "$(printf '%b' "$keys")X"
  for _ in $(seq 50); do
    line=$(tmux -S "$socket" capture-pane -p | grep '^\$ ' | tail -1)
    [[ $line == *X ]] && break
    sleep 0.1
  done
  if [[ $line != "\$ $expected" ]]; then
    echo "typed '$keys': the line is '$line', not '\$ $expected'"
    failures=$((failures + 1))
  fi
  tmux -S "$socket" send-keys C-c
  sleep 0.2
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
