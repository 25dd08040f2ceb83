#!/usr/bin/env bash
# With nothing but a compiler and CMake, the console program still builds:
# each optional part is skipped with one line that names its package.
# The optional packages are hidden from a fresh configure.
# Usage: minimal_build_test.sh SOURCE_DIRECTORY
set -euo pipefail
source=$(realpath "$1")
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT

cmake -S "$source" -B "$build" \
  -DCMAKE_DISABLE_FIND_PACKAGE_LibCsv=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_Utf8proc=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_LibEdit=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DQUILLMERE_CLANGXX=QUILLMERE_CLANGXX-NOTFOUND > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; echo "the configure failed"; exit 1; }
for notice in \
    "quillmere: line editing at a terminal skipped: install libedit-dev to build it" \
    "quillmere: the books' extras (status, loans, shelf, ...) skipped: install nlohmann-json3-dev to build it" \
    "quillmere: the commands (quillmere list, import, ...) skipped: install libcsv-dev, libutf8proc-dev, libcli11-dev and nlohmann-json3-dev to build it" \
    "quillmere: the libFuzzer target skipped: install clang and libclang-rt-14-dev to build it" \
    "quillmere: the benchmarks skipped: install libbenchmark-dev to build it" \
    "quillmere: the tests skipped: install libgtest-dev, libgmock-dev and nlohmann-json3-dev to build it"; do
  grep -qxF "$notice" "$build/configure.log" ||
    { cat "$build/configure.log"; echo "no notice: $notice"; exit 1; }
done

cmake --build "$build" -j 2 > "$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }
test -x "$build/quillmere" || { echo "quillmere was not built"; exit 1; }
commands=$(cd "$build" && "$build/quillmere" list 2>&1) && { echo "list ran without its packages"; exit 1; }
grep -q "this build has no commands" <<< "$commands" || { echo "no word of the missing commands: $commands"; exit 1; }
output=$(cd "$build" && printf '6\ny\nn\n' | setsid "$build/quillmere")
grep -q '^Do you want to save data? (Y/N): $' <<< "$output" ||
  { echo "the program did not run:"; echo "$output"; exit 1; }
# The books' extras are left exactly as they are by a menu that cannot
# read them, and its save changes nothing else.
printf '{"book":1,"fingerprint":"0123456789abcdef","status":"read"}\n' > "$build/CATALOGUE.extras.jsonl"
cp "$build/CATALOGUE.extras.jsonl" "$build/extras.before"
(cd "$build" && printf '1\nDune\nFrank Herbert\nChilton\nSF\n1965\n1\n412\n\n5\n' | setsid "$build/quillmere" > /dev/null) ||
  { echo "the menu could not save"; exit 1; }
cmp -s "$build/CATALOGUE.extras.jsonl" "$build/extras.before" ||
  { echo "the menu changed the extras file it cannot read"; exit 1; }
test -s "$build/CATALOGUE" || { echo "the menu saved nothing"; exit 1; }
echo "quillmere builds and runs with only a compiler and CMake"
