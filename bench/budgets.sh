#!/usr/bin/env bash
# Checks the whole program against its budgets, with a 1000-book CATALOGUE
# made by the program itself:
#   output    listing to a pipe and to a terminal takes at most one write
#             per 4 KiB of output plus a handful, and every prompt is
#             written before input is read (strace);
#   memory    a session that loads, lists and saves 1000 books peaks at most
#             1 MiB above one with an empty catalogue (/usr/bin/time -v);
#   start-up  launch to the main menu with 1000 books takes at most 1.5
#             times as long as with no CATALOGUE (hyperfine).
# Usage: bench/budgets.sh [PROGRAM]   (default: build/quillmere)
# Needs strace, time, hyperfine and script (util-linux). Exit status 1 when
# a budget is missed.
set -euo pipefail

program=$(realpath "${1:-build/quillmere}")
for tool in strace /usr/bin/time hyperfine script; do
  command -v "$tool" > /dev/null || { echo "budgets.sh: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty" "$work/full"
missed=0

verdict() {  # verdict NAME MEASURED LIMIT UNIT
  local ok=met
  awk -v m="$2" -v l="$3" 'BEGIN { exit !(m <= l) }' || { ok=MISSED; missed=1; }
  printf '%-44s %9s %9s %-6s %s\n' "$1" "$2" "$3" "$4" "$ok"
}

# --- A 1000-book CATALOGUE, entered and saved through the program itself.
{
  echo 1
  for ((i = 1; i <= 1000; i++)); do
    printf 'Letters from the Lighthouse, Volume %d\nMargaret Ellison\nHarbourside Press\n' "$i"
    printf 'Literary Fiction\n%d\n%d\n%d\n' $((1900 + i % 125)) $((1 + i % 4)) $((96 + i * 37 % 800))
  done
  echo 5
} > "$work/enter.txt"
(cd "$work/full" && "$program" < "$work/enter.txt" > /dev/null)
test "$(stat -c %s "$work/full/CATALOGUE")" -eq $((4 + 1000 * 604))

printf '3\n' > "$work/list.txt"      # list, then the input ends at the menu
printf '3\n5\n' > "$work/session.txt"  # list and save, then the input ends

printf '%-44s %9s %9s %-6s %s\n' budget measured limit unit result

# --- Output: write calls while listing, to a pipe and to a terminal.
# Reads the trace: counts the writes to standard output and their bytes,
# and checks that the last write before each read of standard input ends a
# prompt (": ").
check_trace() {  # check_trace TRACE LABEL
  awk -v label="$2" '
    /^write\(1, / { writes++; match($0, /= [0-9]+$/); bytes += substr($0, RSTART + 2)
                    last = $0 }
    /^read\(0, /  { if (last !~ /: ", [0-9]+\) += [0-9]+$/) unflushed++ }
    END { printf "%s %d %d %d\n", label, writes, bytes, unflushed + 0 }' "$1"
}
report_output() {  # report_output LABEL WRITES BYTES UNFLUSHED
  local limit=$(( ($3 + 4095) / 4096 + 8 ))
  verdict "writes listing to a $1 ($3 bytes)" "$2" "$limit" calls
  verdict "prompts not flushed before input ($1)" "$4" 0 ""
}
(cd "$work/full" && strace -qq -o "$work/pipe.trace" -e trace=read,write -s 1000000 \
  "$program" < "$work/list.txt" | cat > /dev/null)
read -r _ writes bytes unflushed < <(check_trace "$work/pipe.trace" pipe)
report_output pipe "$writes" "$bytes" "$unflushed"

(cd "$work/full" && script -qec "strace -qq -o '$work/tty.trace' -e trace=read,write \
  -s 1000000 '$program' < '$work/list.txt'" /dev/null < /dev/null > /dev/null)
read -r _ writes bytes unflushed < <(check_trace "$work/tty.trace" terminal)
report_output terminal "$writes" "$bytes" "$unflushed"

# --- Memory: peak resident set of a full session against an empty one.
peak_kib() {  # peak_kib DIRECTORY
  (cd "$1" && /usr/bin/time -v "$program" < "$work/session.txt" 2>&1 > /dev/null |
    awk -F': ' '/Maximum resident set size/ { print $2 }')
}
empty_peak=$(peak_kib "$work/empty")
full_peak=$(peak_kib "$work/full")
verdict "peak RSS, 1000 books over empty" $((full_peak - empty_peak)) 1024 KiB
echo "  (empty session $empty_peak KiB, 1000 books $full_peak KiB)"

# --- Start-up: to the main menu and out (the input ends at once).
rm -f "$work/empty/CATALOGUE"
hyperfine -N --warmup 50 --runs 1000 --style none --export-csv "$work/startup.csv" \
  "env -C $work/empty $program" "env -C $work/full $program" > /dev/null
ratio=$(awk -F, 'NR == 2 { empty = $2 } NR == 3 { full = $2 }
                 END { printf "%.2f", full / empty }' "$work/startup.csv")
verdict "start-up, 1000 books / none" "$ratio" 1.5 times
awk -F, 'NR > 1 { printf "  (%s: mean %.0f us)\n", $1, $2 * 1e6 }' "$work/startup.csv"

exit "$missed"
