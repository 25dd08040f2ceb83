#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the program,
# its manual page and its bash completion are in place, that man renders
# the page without a warning, and that the completion loads and completes.
# Usage: install_test.sh BUILD_DIRECTORY
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null
test -x "$prefix/bin/quillmere" || { echo "missing bin/quillmere"; exit 1; }
test ! -e "$prefix/bin/quillmere-csv" || { echo "bin/quillmere-csv is installed still"; exit 1; }
"$prefix/bin/quillmere" --help | grep -q '^  import ' || { echo "quillmere --help lacks import"; exit 1; }

completion="$prefix/share/bash-completion/completions/quillmere"
test -f "$completion" || { echo "missing share/bash-completion/completions/quillmere"; exit 1; }
bash -n "$completion" || { echo "the completion file does not parse"; exit 1; }
completed=$(bash -c 'source "$1"; COMP_WORDS=(quillmere li); COMP_CWORD=1; _quillmere
                     printf "%s " "${COMPREPLY[@]}"' _ "$completion")
test "$completed" = "list " || { echo "quillmere li completes to '$completed'"; exit 1; }
completed=$(bash -c 'source "$1"; COMP_WORDS=(quillmere list --sort author,y); COMP_CWORD=3
                     _quillmere; printf "%s " "${COMPREPLY[@]}"' _ "$completion")
test "$completed" = "author,year " || { echo "--sort author,y completes to '$completed'"; exit 1; }
completed=$(bash -c 'source "$1"; COMP_WORDS=(quillmere -C books s); COMP_CWORD=3; _quillmere
                     printf "%s " "${COMPREPLY[@]}"' _ "$completion")
test "$completed" = "search show set stats " || { echo "-C books s completes to '$completed'"; exit 1; }

for page in quillmere; do
  file="$prefix/share/man/man1/$page.1.gz"
  test -f "$file" || { echo "missing share/man/man1/$page.1.gz"; exit 1; }
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 > /dev/null)
  if [ -n "$warnings" ]; then
    echo "man warns about $page.1.gz:"
    echo "$warnings"
    exit 1
  fi
  rendered=$(MANWIDTH=80 man -l "$file" 2> /dev/null)
  for section in NAME SYNOPSIS DESCRIPTION FILES 'EXIT STATUS'; do
    grep -q "^$section\$" <<< "$rendered" || { echo "$page.1 renders no $section"; exit 1; }
  done
done
echo "installed; the page renders and the completion completes"
