#!/usr/bin/env bash
# Runs `korvash-cli batch` on generated cases and prints its CPU time, wall
# time and peak memory. The cases stream from input to output, so the memory
# must not grow with their number.
#
#   bench/batch_bench.sh [BIN_DIR] [CASES]     (defaults: build/bin, 100000)
set -euo pipefail
cd "$(dirname "$0")/.."

bin_dir="${1:-build/bin}"
cases="${2:-100000}"
cli="$bin_dir/korvash-cli"
if [ ! -x "$cli" ]; then
  echo "batch_bench: $cli not found; build first (scripts/build)" >&2
  exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A fixed pseudo-random mix of duties: both standard speed bands and
# non-standard speeds, short and long spans, every usual blade count, now and
# then a duty beyond the largest series or tube and an invalid case.
awk -v n="$cases" 'BEGIN {
  srand(20261212)
  split("1180 1200 1480 1485 1780 1785 880 3560", speeds, " ")
  split("1.5 2 2.5", factors, " ")
  print "Motor HP,Motor RPM,DBSE,Blades,Fan RPM,SF,"
  for (i = 0; i < n; i++) {
    hp = int(5 + rand() * 300)
    if (i % 97 == 0) hp = 450
    rpm = speeds[1 + int(rand() * 8)]
    dbse = 30 + int(rand() * 2000) / 10
    if (i % 89 == 0) dbse = 250
    blades = 3 + int(rand() * 10)
    fan = int(rpm / (5 + rand() * 10) * 10) / 10
    if (i % 101 == 0) fan = 0
    printf "%d,%d,%s,%d,%s,%s,\r\n", hp, rpm, dbse, blades, fan, factors[1 + int(rand() * 3)]
  }
}' > "$work/cases.csv"

/usr/bin/time -v "$cli" batch "$work/cases.csv" "$work/output.csv" \
  2> "$work/stderr.txt" || { tail -n 30 "$work/stderr.txt" >&2; exit 1; }

written=$(wc -l < "$work/output.csv")
wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/stderr.txt")
rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/stderr.txt")
user=$(sed -n 's/.*User time (seconds): //p' "$work/stderr.txt")
system=$(sed -n 's/.*System time (seconds): //p' "$work/stderr.txt")
cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
messages=$(grep -vc '^	' "$work/stderr.txt" || true)
echo "cases:          $cases (lines written: $written, messages: $messages)"
echo "CPU time:       $cpu s (user $user s, system $system s; goal under 0.12 s)"
echo "wall time:      $wall (goal under 0.5 s)"
echo "peak memory:    $rss KiB (goal under 30 MB)"
