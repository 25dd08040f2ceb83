#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that both programs
# and both manual pages are in place, and that man renders each page
# without a warning.
# Usage: install_test.sh BUILD_DIRECTORY
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null
for program in quillmere quillmere-csv; do
  test -x "$prefix/bin/$program" || { echo "missing bin/$program"; exit 1; }
done
"$prefix/bin/quillmere-csv" --help | grep -q '^Usage: quillmere-csv export'

for page in quillmere quillmere-csv; do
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
echo "installed and rendered both pages"
