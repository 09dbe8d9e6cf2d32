#!/usr/bin/env bash
# Measures korvash-cli's start-up and its commands: the CPU time (user +
# system, the median of many runs) of --version, of analysis and of quote
# --no-register on the committed job, and the shared libraries each loads.
# Given several program folders (a build before and after a change), it runs
# them in turn, round by round, so that they share the machine's load alike.
#
#   bench/cli_bench.sh [BIN_DIR...]     (default: build/bin)
#   RUNS=200 bench/cli_bench.sh ...     (runs of --version; a tenth of them,
#                                        at least 10, of the other commands)
set -euo pipefail
cd "$(dirname "$0")/.."

dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=(build/bin)
runs=${RUNS:-200}
slow_runs=$((runs / 10 < 10 ? 10 : runs / 10))
for dir in "${dirs[@]}"; do
  if [ ! -x "$dir/korvash-cli" ]; then
    echo "cli_bench: $dir/korvash-cli not found; build first (scripts/build)" >&2
    exit 2
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
job=tests/fixtures/cli_job.dsd
export LC_ALL=C

# The CPU time of a batch of runs, in microseconds per run: perf's task
# clock from the exec on when perf is installed (package linux-perf), else
# the shell's account of its children (times, in milliseconds, which also
# counts the shell's fork before each exec, so a batch is timed whole).
cpu_per_run() {
  local count=$1 line
  shift
  if command -v perf >/dev/null 2>&1; then
    perf stat -x, -e task-clock -r "$count" "$@" 2>&1 >/dev/null | awk -F, '$3 == "task-clock" { printf "%d\n", $1 * 1000 + 0.5 }'
    return
  fi
  line=$( (for ((k = 0; k < count; k++)); do "$@" >/dev/null 2>&1 || true; done; times) | tail -n 1)
  awk -v t="$line" -v n="$count" 'BEGIN {
    split(t, parts, " "); total = 0
    for (i = 1; i <= 2; i++) { split(parts[i], ms, "m"); sub("s", "", ms[2]); total += ms[1] * 60 + ms[2] }
    printf "%d\n", total * 1000000 / n + 0.5 }'
}

median_ms() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f", m / 1000 }'; }

# The libraries a command loads, as the dynamic loader calls their
# initialisers (the program itself not counted).
libraries_of() { LD_DEBUG=libs "$@" 2>&1 >/dev/null | grep -c 'calling init:' || true; }

commands=(version analysis quote)
# The arguments of a command for the program in folder $1 ($2: an output folder).
arguments() {
  case "$3" in
    version) echo "--version" ;;
    analysis) echo "analysis $job" ;;
    quote) echo "quote --no-register $job $2" ;;
  esac
}

for i in "${!dirs[@]}"; do
  for name in "${commands[@]}"; do : >"$work/$i.$name"; done
done
# Ten rounds; in each, every folder runs every command a tenth of its runs,
# and /bin/true (a C program with the C library alone: the floor of any
# start-up on this machine) as often as --version. The figure is the median
# of the rounds' CPU time per run.
rounds=10
: >"$work/true"
for ((round = 0; round < rounds; round++)); do
  cpu_per_run "$((runs / rounds < 1 ? 1 : runs / rounds))" /bin/true >>"$work/true"
  for i in "${!dirs[@]}"; do
    for name in "${commands[@]}"; do
      if [ "$name" = version ]; then count=$((runs / rounds)); else count=$((slow_runs / rounds)); fi
      # shellcheck disable=SC2046  # the arguments hold no spaces
      cpu_per_run "$((count < 1 ? 1 : count))" "${dirs[$i]}/korvash-cli" $(arguments "${dirs[$i]}" "$work/quote$i" "$name") \
        >>"$work/$i.$name"
    done
  done
done

for i in "${!dirs[@]}"; do
  dir=${dirs[$i]}
  echo "$dir/korvash-cli"
  for name in "${commands[@]}"; do
    # shellcheck disable=SC2046
    libs=$(libraries_of "$dir/korvash-cli" $(arguments "$dir" "$work/libs$i" "$name"))
    printf '  %-9s CPU %7s ms per run, %2d shared libraries\n' "$name" "$(median_ms <"$work/$i.$name")" "$libs"
  done
done
printf '/bin/true    CPU %7s ms per run (the floor)\n' "$(median_ms <"$work/true")"
echo "goals: --version under 3 ms of CPU; quote under 25 ms"
