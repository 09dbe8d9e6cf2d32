#!/usr/bin/env bash
# Start-up of the desktop program beside a minimal Qt Widgets program (one
# window, one label) that this script builds with the same compiler and Qt.
#
# For each program: the time from launch until its main window is shown, and
# the peak memory (VmHWM) once it is up. The desktop program's figure leaves
# out the welcome window's three one-second ticks, during which it only waits.
# The desktop program runs from a scratch program folder holding a "rejected"
# user data file, so that no question holds the start.
#
# Usage: bench/startup_bench.sh [build folder, default build] [runs, default 5]
#                               [folder of an earlier program]
# The earlier program (a folder holding the korvash, korvash-desktop-sheet.so
# and KORVASH.pdf of another build, e.g. a copy of build/bin made before a
# change) is measured as well, in turn with the other two, so that before
# and after are compared side by side under the same load.
# Starts a display of its own under Xvfb when none is set. Needs xdotool.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-5}"
before=""
if [ -n "${3:-}" ]; then
  before="$(cd "$3" && pwd)"
  for file in korvash korvash-desktop-sheet.so KORVASH.pdf; do
    [ -f "$before/$file" ] || { echo "startup_bench: $before/$file is missing" >&2; exit 1; }
  done
fi

for tool in xdotool pkg-config g++ Xvfb; do
  command -v "$tool" >/dev/null || { echo "startup_bench: $tool is missing" >&2; exit 1; }
done

cmake --build "$build" --target korvash korvash-desktop-sheet korvash_form >/dev/null

work="$(mktemp -d)"
pid=""
xvfb=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  # A display of our own. The server picks a free number itself, so runs
  # beside other virtual displays on the machine do not collide. An X server
  # resets itself whenever its last client leaves, and refuses connections
  # while it does; between two programs the only clients are the window
  # polls, so without -noreset a program starting just then is turned away
  # ("could not connect to display").
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || { echo "startup_bench: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$work/display")"
  # The number is written once the server listens; wait all the same until
  # a client is served, so that the first program never races the server.
  for _ in $(seq 200); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.05
  done
  xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "startup_bench: Xvfb accepts no connection" >&2; exit 1; }
fi

# The desktop program in a program folder of its own: a portable copy, the
# form and the sheet library beside it, so it keeps its files there. A
# scratch data folder all the same, so that nothing reaches the user's own.
mkdir "$work/program"
cp "$build/bin/korvash" "$build/bin/korvash-desktop-sheet.so" "$build/bin/KORVASH.pdf" "$work/program/"
export XDG_DATA_HOME="$work/data"
printf 'rejected\r\n' > "$work/program/Userdata.usr"
if [ -n "$before" ]; then
  mkdir "$work/before"
  cp "$before/korvash" "$before/korvash-desktop-sheet.so" "$before/KORVASH.pdf" "$work/before/"
  printf 'rejected\r\n' > "$work/before/Userdata.usr"
fi

# The yardstick, optimised as the program's default build is.
g++ -std=c++20 -O2 -fPIC $(pkg-config --cflags Qt6Widgets) "$root/bench/minimal_window.cpp" \
  -o "$work/minimal" $(pkg-config --libs Qt6Widgets)

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# measure <program> <window title> <milliseconds to leave out>
# Sets shown_ms and peak_kb.
measure() {
  local program="$1" title="$2" leave_out="$3" start shown deadline
  start=$(now_ms)
  "$program" >"$work/output" 2>&1 &
  pid=$!
  deadline=$(( start + 30000 ))
  until xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; do
    if [ "$(now_ms)" -gt "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "startup_bench: no window \"$title\" from $program" >&2
      cat "$work/output" >&2
      exit 1
    fi
    sleep 0.005
  done
  shown=$(now_ms)
  # Let the first paint finish before reading the high-water mark.
  sleep 0.5
  peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
  shown_ms=$(( shown - start - leave_out ))
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -a min_ms min_kb kor_ms kor_kb bef_ms bef_kb
for ((i = 0; i < runs; i++)); do
  measure "$work/minimal" "Minimal Qt window" 0
  min_ms+=("$shown_ms"); min_kb+=("$peak_kb")
  measure "$work/program/korvash" "KORVASH - [0-9.]*" 3000
  kor_ms+=("$shown_ms"); kor_kb+=("$peak_kb")
  if [ -n "$before" ]; then
    measure "$work/before/korvash" "KORVASH - [0-9.]*" 3000
    bef_ms+=("$shown_ms"); bef_kb+=("$peak_kb")
  fi
done

m_ms=$(printf '%s\n' "${min_ms[@]}" | median)
m_kb=$(printf '%s\n' "${min_kb[@]}" | median)
k_ms=$(printf '%s\n' "${kor_ms[@]}" | median)
k_kb=$(printf '%s\n' "${kor_kb[@]}" | median)
b_ms=0
b_kb=0
if [ -n "$before" ]; then
  b_ms=$(printf '%s\n' "${bef_ms[@]}" | median)
  b_kb=$(printf '%s\n' "${bef_kb[@]}" | median)
fi

awk -v runs="$runs" -v m_ms="$m_ms" -v m_kb="$m_kb" -v k_ms="$k_ms" -v k_kb="$k_kb" \
    -v b_ms="$b_ms" -v b_kb="$b_kb" 'BEGIN {
  printf "runs: %d (medians)\n", runs
  printf "%-28s %10s %10s\n", "", "start ms", "peak MB"
  printf "%-28s %10d %10.1f\n", "minimal Qt window", m_ms, m_kb / 1024
  if (b_ms > 0) printf "%-28s %10d %10.1f\n", "earlier korvash", b_ms, b_kb / 1024
  printf "%-28s %10d %10.1f\n", "korvash (less 3 ticks)", k_ms, k_kb / 1024
  if (b_ms > 0) printf "%-28s %10.2f %10.2f\n", "earlier korvash / minimal", b_ms / m_ms, b_kb / m_kb
  printf "%-28s %10.2f %10.2f\n", "korvash / minimal", k_ms / m_ms, k_kb / m_kb
}'
