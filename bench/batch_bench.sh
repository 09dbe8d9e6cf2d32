#!/usr/bin/env bash
# Runs `korvash-cli batch` on generated cases and prints its CPU time, wall
# time and peak memory. Given several program folders (a build before and
# after a change), it runs them in turn, round by round, so that they share
# the machine's load alike, and says whether their outputs and messages are
# byte for byte the same. The cases stream from input to output, so the
# memory must not grow with their number: it is measured at a tenth, once
# and three times the number of cases.
#
#   bench/batch_bench.sh [BIN_DIR...]           (default: build/bin)
#   CASES=100000 ROUNDS=7 bench/batch_bench.sh ...
#
# The CPU time is perf's task clock when perf is installed (package
# linux-perf), else the user and system time of /usr/bin/time (to 10 ms).
set -euo pipefail
cd "$(dirname "$0")/.."

dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=(build/bin)
cases="${CASES:-100000}"
rounds="${ROUNDS:-7}"
for dir in "${dirs[@]}"; do
  if [ ! -x "$dir/korvash-cli" ]; then
    echo "batch_bench: $dir/korvash-cli not found; build first (scripts/build)" >&2
    exit 2
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# A fixed pseudo-random mix of duties: both standard speed bands and
# non-standard speeds, short and long spans, every usual blade count, now and
# then a duty beyond the largest series or tube and an invalid case.
make_cases() {
  awk -v n="$1" 'BEGIN {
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
  }'
}
make_cases "$cases" >"$work/cases.csv"

# One run of folder $1 on the cases: its CPU time in milliseconds and its
# wall time in milliseconds, appended to $2.cpu and $2.wall; its output and
# messages kept as $2.out and $2.err.
run_once() {
  local dir=$1 stem=$2 start end cpu
  start=$(date +%s%N)
  if command -v perf >/dev/null 2>&1; then
    perf stat -x, -e task-clock -o "$stem.perf" "$dir/korvash-cli" batch "$work/cases.csv" "$stem.out" 2>"$stem.err"
    end=$(date +%s%N)
    cpu=$(awk -F, '$3 == "task-clock" { printf "%.2f", $1 }' "$stem.perf")
  else
    /usr/bin/time -f '%U %S' -o "$stem.time" "$dir/korvash-cli" batch "$work/cases.csv" "$stem.out" 2>"$stem.err"
    end=$(date +%s%N)
    cpu=$(awk '{ printf "%.2f", ($1 + $2) * 1000 }' "$stem.time")
  fi
  echo "$cpu" >>"$stem.cpu"
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", (e - s) / 1e6 }' >>"$stem.wall"
}

median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m }'; }
spread() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.1f to %.1f", lo, hi }'; }

# Peak memory of one run of folder $1 on N cases, in KiB.
peak_memory() {
  local dir=$1 n=$2
  make_cases "$n" >"$work/memory.csv"
  /usr/bin/time -f '%M' -o "$work/memory.time" "$dir/korvash-cli" batch "$work/memory.csv" "$work/memory.out" \
    2>/dev/null
  tail -n 1 "$work/memory.time"
}

for i in "${!dirs[@]}"; do : >"$work/$i.cpu"; : >"$work/$i.wall"; done
# One run each first, to warm the page cache and the dynamic loader alike.
for i in "${!dirs[@]}"; do run_once "${dirs[$i]}" "$work/warm$i"; done
for ((round = 0; round < rounds; round++)); do
  for i in "${!dirs[@]}"; do run_once "${dirs[$i]}" "$work/$i"; done
done

written=$(wc -l <"$work/0.out")
messages=$(wc -l <"$work/0.err")
echo "cases: $cases (lines written: $written, messages: $messages), $rounds rounds"
for i in "${!dirs[@]}"; do
  dir=${dirs[$i]}
  echo "$dir/korvash-cli"
  printf '  CPU time     median %s ms (%s ms)\n' "$(median <"$work/$i.cpu")" "$(spread <"$work/$i.cpu")"
  printf '  wall time    median %s ms (%s ms)\n' "$(median <"$work/$i.wall")" "$(spread <"$work/$i.wall")"
  printf '  peak memory  %s / %s / %s KiB for %s / %s / %s cases\n' \
    "$(peak_memory "$dir" $((cases / 10)))" "$(peak_memory "$dir" "$cases")" "$(peak_memory "$dir" $((cases * 3)))" \
    $((cases / 10)) "$cases" $((cases * 3))
  if [ "$i" -gt 0 ]; then
    if cmp -s "$work/0.out" "$work/$i.out" && cmp -s "$work/0.err" "$work/$i.err"; then
      echo "  output and messages: byte for byte those of ${dirs[0]}"
    else
      echo "  output or messages DIFFER from those of ${dirs[0]}"
    fi
  fi
done
echo "goals: under 120 ms of CPU and 500 ms of wall time for 100,000 cases; under 30 MB of memory"
