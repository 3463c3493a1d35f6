#!/usr/bin/env bash
# Measures the processor time Pelidorion uses while nothing happens, against the bare window
# of the start-up bench (bench/anchor) in the same run: both are started on one Xvfb display
# under the openbox window manager, with the sample data and fresh folders, left to settle,
# then their processor time (user and system, every thread) is read over a minute with the
# window shown and over a minute with it minimized. Each figure is in seconds a minute; the
# medians of the runs are printed at the end.
#
#   scripts/idle-cpu.sh [runs] [seconds to settle] [seconds measured] [build folder]
#
# Pin it with taskset (`taskset -c 6,7 scripts/idle-cpu.sh 5`) for figures that compare
# across machines.
set -euo pipefail
runs=${1:-5}
settle=${2:-20}
span=${3:-60}
build=${4:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/$build/pelidor"
anchor="$root/$build/bench/pelidor_bare_window"
[ -x "$program" ] || { echo "No program at $program; build it first (make build)." >&2; exit 1; }
[ -x "$anchor" ] || { echo "No bare window at $anchor; build it first (cmake --build $build --target pelidor_bare_window)." >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is not installed." >&2; exit 1; }

source "$(dirname "$0")/xvfb-lib.sh"
wm_pid=""
anchor_pid=""
trap 'kill $wm_pid $anchor_pid 2>/dev/null || true; cleanup' EXIT
if command -v openbox >/dev/null; then
  DISPLAY=":$display" openbox >/dev/null 2>&1 &
  wm_pid=$!
  sleep 0.5
else
  echo "openbox is not installed: the windows are minimized by unmapping them." >&2
fi

# The process's processor time so far, in clock ticks (user and system, all threads).
ticks() {
  local stat rest
  read -r stat <"/proc/$1/stat"
  rest=${stat##*) }
  set -- $rest
  echo $((${12} + ${13}))
}
hz=$(getconf CLK_TCK)

# Prints the ticks of the two processes ($1, $2) at the start and end of a span with their
# windows ($3, $4) shown, then at the start and end of a span with them minimized:
# "a0 a1 a2 a3 b0 b1 b2 b3".
measure_pair() {
  local a=$1 b=$2 a0 a1 a2 a3 b0 b1 b2 b3
  a0=$(ticks "$a"); b0=$(ticks "$b")
  read -r -t "$span" -u "$pause_fd" _ || true
  a1=$(ticks "$a"); b1=$(ticks "$b")
  if [ -n "$wm_pid" ]; then
    DISPLAY=":$display" xdotool windowminimize "$3" windowminimize "$4"
  else
    DISPLAY=":$display" xdotool windowunmap "$3" windowunmap "$4"
  fi
  # Minimizing is itself an event: the hover helper follows it for its three quiet seconds.
  read -r -t 5 -u "$pause_fd" _ || true
  a2=$(ticks "$a"); b2=$(ticks "$b")
  read -r -t "$span" -u "$pause_fd" _ || true
  a3=$(ticks "$a"); b3=$(ticks "$b")
  echo "$a0 $a1 $a2 $a3 $b0 $b1 $b2 $b3"
}

results=()
for run in $(seq 1 "$runs"); do
  base="$tmp/run$run"
  config="$base/config/Quorvane/Pelidor"
  mkdir -p "$config" "$base/home" "$base/data" "$base/anchor-home"
  printf '[Server]\nMode=standalone\nStandaloneData=demo\n' >"$config/settings.ini"
  DISPLAY=":$display" HOME="$base/home" XDG_CONFIG_HOME="$base/config" XDG_DATA_HOME="$base/data" \
    QT_QPA_PLATFORM=xcb "$program" --no-install >"$base/out.txt" 2>&1 &
  app_pid=$!
  wait_for_window_shown "$config/pelidor.log" "$app_pid" || { echo "The program's window was not shown." >&2; cat "$base/out.txt" >&2; exit 1; }
  mkdir -p "$base/anchor-config/Quorvane/Pelidor"
  DISPLAY=":$display" HOME="$base/anchor-home" XDG_CONFIG_HOME="$base/anchor-config" QT_QPA_PLATFORM=xcb \
    "$anchor" >"$base/anchor-out.txt" 2>&1 &
  anchor_pid=$!
  wait_for_window_shown "$base/anchor-config/Quorvane/Pelidor/pelidor.log" "$anchor_pid" || { echo "The bare window was not shown." >&2; exit 1; }
  # The pointer rests in a corner, away from both windows.
  DISPLAY=":$display" xdotool mousemove 1439 899
  read -r -t "$settle" -u "$pause_fd" _ || true
  window=$(DISPLAY=":$display" xdotool search --pid "$app_pid" --onlyvisible --name '^Pelidorion [0-9]' | head -n 1)
  bare=$(DISPLAY=":$display" xdotool search --pid "$anchor_pid" --onlyvisible --name '' | head -n 1)
  line=$(measure_pair "$app_pid" "$anchor_pid" "$window" "$bare" | awk -v hz="$hz" -v s="$span" \
    '{ m = 60 / s / hz; printf "%.3f %.3f %.3f %.3f", ($2 - $1) * m, ($4 - $3) * m, ($6 - $5) * m, ($8 - $7) * m }')
  echo "run $run (s a minute): Pelidorion shown, minimized; bare window shown, minimized: $line"
  results+=("$line")
  kill "$app_pid" "$anchor_pid" 2>/dev/null || true
  wait "$app_pid" "$anchor_pid" 2>/dev/null || true
  app_pid=""
  anchor_pid=""
done
printf '%s\n' "${results[@]}" | awk '
  { for (i = 1; i <= 4; i++) v[i, NR] = $i }
  END {
    n = NR
    for (i = 1; i <= 4; i++) {
      for (j = 1; j <= n; j++) a[j] = v[i, j]
      for (j = 1; j <= n; j++) for (k = j + 1; k <= n; k++) if (a[k] < a[j]) { t = a[j]; a[j] = a[k]; a[k] = t }
      med[i] = a[int((n + 1) / 2)]
    }
    printf "medians of %d runs, processor seconds a minute:\n", n
    printf "  shown:     Pelidorion %.3f, bare window %.3f\n", med[1], med[3]
    printf "  minimized: Pelidorion %.3f, bare window %.3f\n", med[2], med[4]
  }'
