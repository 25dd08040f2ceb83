#!/usr/bin/env bash
# The include-direction check fails on each kind of wrong include, naming
# the file and the include, and takes what README's table allows; it fails
# too when the table and the drawing beside it disagree. It runs on a copy
# of src/ and README.md with includes added and the table changed.
#
# Usage: include_direction_catches_test.sh SOURCE_DIRECTORY
set -euo pipefail
check="$(dirname "$0")/include_direction_test.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$1/src" "$scratch/src"
cp "$1/README.md" "$scratch/README.md"

failed=0
expect() {  # expect STATUS PATTERN...: the check's status and lines
  local status=$1 output
  shift
  set +e
  output=$("$check" "$scratch" 2>&1)
  local actual=$?
  set -e
  if [[ $actual -ne $status ]]; then
    echo "FAIL: status $actual, expected $status; output:"
    echo "$output"
    failed=1
  fi
  for pattern in "$@"; do
    if ! grep -qF -- "$pattern" <<<"$output"; then
      echo "FAIL: no line with: $pattern"
      echo "$output"
      failed=1
    fi
  done
}

# Allowed: each folder downwards, and main.cpp to anything.
echo '#include "system/interrupted.h"' >>"$scratch/src/storage/record_format.h"
echo '#include "catalogue/book.h"' >>"$scratch/src/csv/csv_text.h"
echo '#include "csv/csv_text.h"' >>"$scratch/src/commands/commands.h"
echo '#include "storage/catalogue_path.h"' >>"$scratch/src/console/output.h"
echo '#include "csv/csv_text.h"' >>"$scratch/src/listing/shown_text.h"
echo '#include "matching/text_folding.h"' >>"$scratch/src/csv/csv_source.h"
echo '#include "matching/book_search.h"' >>"$scratch/src/menu/search.cpp"
echo '#include "storage/catalogue_path.h"' >>"$scratch/src/matching/book_fields.cpp"
echo '#include "listing/book_listing.h"' >>"$scratch/src/commands/list_command.cpp"
expect 0 "every include in src/ points to its own folder or one below it"

# Each wrong direction, between layers and between neighbours.
echo '#include "console/output.h"' >>"$scratch/src/storage/catalogue_writer.cpp"
echo '#include "menu/main_menu.h"' >>"$scratch/src/catalogue/catalogue.cpp"
echo '#include "storage/record_format.h"' >>"$scratch/src/system/write_fully.cpp"
echo '#include "commands/commands.h"' >>"$scratch/src/menu/search.cpp"
echo '#include "menu/main_menu.h"' >>"$scratch/src/commands/list_command.cpp"
echo '  #  include "console/output.h"  // indented' >>"$scratch/src/csv/csv_books.cpp"
echo '#include "csv/csv_text.h"' >>"$scratch/src/console/yes_no.h"
echo '#include "book.h"' >>"$scratch/src/catalogue/catalogue.h"
echo '#include "csv/csv_books.h"' >>"$scratch/src/matching/same_book.h"
echo '#include "console/output.h"' >>"$scratch/src/matching/book_query.cpp"
echo '#include "commands/command_io.h"' >>"$scratch/src/listing/book_listing.cpp"
echo '#include "listing/shown_text.h"' >>"$scratch/src/menu/book_display.cpp"
echo '#include "listing/book_listing.h"' >>"$scratch/src/csv/csv_text.cpp"
echo '#include "matching/text_folding.h"' >>"$scratch/src/storage/catalogue_reader.cpp"
mkdir "$scratch/src/extras"
echo '#include "catalogue/book.h"' >"$scratch/src/extras/extra.cpp"
expect 1 \
  'src/storage/catalogue_writer.cpp:' '#include "console/output.h": storage/ may include only system catalogue' \
  'src/catalogue/catalogue.cpp:' '#include "menu/main_menu.h": catalogue/ may include only itself' \
  'src/system/write_fully.cpp:' '#include "storage/record_format.h": system/ may include only catalogue' \
  'src/menu/search.cpp:' '#include "commands/commands.h": menu/' \
  'src/commands/list_command.cpp:' '#include "menu/main_menu.h": commands/' \
  'src/csv/csv_books.cpp:' '#include "console/output.h": csv/' \
  'src/console/yes_no.h:' '#include "csv/csv_text.h": console/' \
  'src/catalogue/catalogue.h:' '#include "book.h" names no folder' \
  'src/matching/same_book.h:' '#include "csv/csv_books.h": matching/ may include only storage system catalogue' \
  'src/matching/book_query.cpp:' '#include "console/output.h": matching/' \
  'src/listing/book_listing.cpp:' '#include "commands/command_io.h": listing/' \
  'src/menu/book_display.cpp:' '#include "listing/shown_text.h": menu/' \
  'src/csv/csv_text.cpp:' '#include "listing/book_listing.h": csv/' \
  'src/storage/catalogue_reader.cpp:' '#include "matching/text_folding.h": storage/' \
  'src/extras/extra.cpp: the folder extras/ has no place in the table'

# The table is README's: what a row lets a folder include, it may.
rm -rf "$scratch/src"
cp -r "$1/src" "$scratch/src"
cp "$1/README.md" "$scratch/README.md"
echo '#include "csv/csv_text.h"' >>"$scratch/src/matching/same_book.h"
sed -i 's/^| `matching\/` | `storage\/`/| `matching\/` | `csv\/` `storage\/`/' "$scratch/README.md"
expect 0 "every include in src/ points to its own folder or one below it"

# A folder the drawing leaves out, and one the table leaves out.
sed -i '/^    matching\/$/d' "$scratch/README.md"
expect 1 "README.md: the Layout's drawing shows catalogue commands console csv listing main menu"
cp "$1/README.md" "$scratch/README.md"
sed -i 's/^| `menu\/` |.*$/| `menus\/` | `console\/` | renamed |/' "$scratch/README.md"
expect 1 'src/menu/main_menu.cpp: the folder menu/ has no place in the table' \
  "README.md: the Layout's drawing shows"

exit $failed
