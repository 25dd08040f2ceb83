#!/usr/bin/env bash
# The program as `make program` builds it, with libstdc++ linked in: it
# builds, needs no libstdc++.so, and runs.
# Usage: fast_start_build_test.sh SOURCE_DIRECTORY
set -euo pipefail
source=$(realpath "$1")
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT

cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_STATIC_LIBSTDCXX=ON \
  -DBUILD_TESTING=OFF > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j 2 --target quillmere > "$build/build.log" 2>&1 ||
  { tail -n 40 "$build/build.log"; exit 1; }
if ldd "$build/quillmere" | grep -q 'libstdc++'; then
  echo "the program needs libstdc++.so still:"; ldd "$build/quillmere"; exit 1
fi
test "$("$build/quillmere" -V)" = "quillmere 1.0.0" || { echo "quillmere -V fails"; exit 1; }
mkdir "$build/shelf"
"$build/quillmere" -C "$build/shelf" add --title Dune --author "Frank Herbert" > /dev/null
test "$("$build/quillmere" -C "$build/shelf" search --fields title herbert)" = $'Title\nDune' ||
  { echo "the program does not find the book it added"; exit 1; }
