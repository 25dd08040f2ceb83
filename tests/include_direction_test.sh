#!/usr/bin/env bash
# Every folder of src/ includes only itself and the folders below it:
#
#   main.cpp
#   menu/       commands/
#               listing/
#               csv/        console/
#   matching/
#   storage/
#   system/
#   catalogue/
#
# menu and commands know nothing of each other, nor do csv and console;
# the menu needs neither the listing nor CSV.
# Fails naming each file and include that breaks the direction, an
# include that names no folder, and a folder the table does not know.
#
# Usage: include_direction_test.sh SOURCE_DIRECTORY
set -uo pipefail

declare -A below=(
  [main]="menu commands listing csv console matching storage system catalogue"
  [menu]="console matching storage system catalogue"
  [commands]="listing csv console matching storage system catalogue"
  [listing]="csv console matching storage system catalogue"
  [csv]="matching storage system catalogue"
  [console]="matching storage system catalogue"
  [matching]="storage system catalogue"
  [storage]="system catalogue"
  [system]="catalogue"
  [catalogue]=""
)

src="$1/src"
broken=0
while IFS= read -r -d '' file; do
  relative=${file#"$src"/}
  case "$relative" in
    */*) folder=${relative%%/*} ;;
    *) folder=main ;;
  esac
  if [[ -z ${below[$folder]+known} ]]; then
    echo "src/$relative: the folder $folder/ has no place in the table"
    broken=1
    continue
  fi
  while IFS=: read -r number line; do
    included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$line")
    target=${included%%/*}
    if [[ $included != */* ]]; then
      echo "src/$relative:$number: #include \"$included\" names no folder"
      broken=1
    elif [[ $target != "$folder" && " ${below[$folder]} " != *" $target "* ]]; then
      echo "src/$relative:$number: #include \"$included\": $folder/ may include only" \
           "${below[$folder]:-itself}"
      broken=1
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

if [[ $broken -ne 0 ]]; then
  exit 1
fi
echo "every include in src/ points to its own folder or one below it"
