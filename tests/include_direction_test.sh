#!/usr/bin/env bash
# Every folder of src/ includes only itself and the folders that README's
# Layout table lets it include:
#
#   | `menu/` | `console/` `matching/` `storage/` `system/` `catalogue/` | ... |
#
# so that the table people read is the one the build keeps. Fails naming
# each file and include that breaks the direction, an include that names
# no folder, a folder the table does not know, and a folder the table and
# the Layout's drawing do not agree on.
#
# Usage: include_direction_test.sh SOURCE_DIRECTORY
set -uo pipefail

top="$1"
src="$top/src"
readme="$top/README.md"

# The Layout section of README.md.
layout=$(sed -n '/^## Layout$/,/^## /p' "$readme")
declare -A below=()
while IFS= read -r row; do
  folder=$(sed -E 's/^\| `([a-z]+)(\/|\.cpp)` \|.*/\1/' <<<"$row")
  includes=$(cut -d'|' -f3 <<<"$row")
  below[$folder]=$(grep -oE '`[a-z]+/`' <<<"$includes" | tr -d '`/' | tr '\n' ' ')
  [[ $includes == *"every folder"* ]] && below[$folder]="*"
done < <(grep -E '^\| `[a-z]+(/|\.cpp)` \|' <<<"$layout")
if [[ ${#below[@]} -eq 0 ]]; then
  echo "README.md: no Layout table of folders and what each includes"
  exit 1
fi
drawn=$(sed -n '/^    main.cpp$/,/^$/p' <<<"$layout" | grep -oE '[a-z]+(/|\.cpp)' | sed -E 's/(\/|\.cpp)$//' |
        sort | tr '\n' ' ')
tabled=$(printf '%s\n' "${!below[@]}" | sort | tr '\n' ' ')
broken=0
if [[ $drawn != "$tabled" ]]; then
  echo "README.md: the Layout's drawing shows ${drawn:-nothing}but its table ${tabled}"
  broken=1
fi
everything="${!below[*]}"
[[ ${below[main]-} == "*" ]] && below[main]=$everything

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
      allowed=$(xargs <<<"${below[$folder]}")
      echo "src/$relative:$number: #include \"$included\": $folder/ may include only" \
           "${allowed:-itself}"
      broken=1
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

if [[ $broken -ne 0 ]]; then
  exit 1
fi
echo "every include in src/ points to its own folder or one below it"
