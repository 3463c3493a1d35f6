#!/usr/bin/env bash
# Measures the time from starting Pelidorion to its main window being shown ("Window
# shown." in pelidor.log), under Xvfb, each run with fresh temporary folders. When the
# anchor is built (bench/anchor: a bare QMainWindow that logs "Window shown." on its first
# show in the same place), each run starts it the same way right after the program, and
# the medians of both, their ratio and the median of the runs' own ratios (with their
# spread) are printed.
#
# Each run gets its own XDG_RUNTIME_DIR in memory (/dev/shm), as a desktop session gives
# one on tmpfs: without it the single-instance lock falls back to the data folder on disk,
# whose flush to disk costs a loaded machine from 1 to several hundred milliseconds.
#
#   scripts/startup-time.sh [runs] [look key] [build folder]
#
# Pin it with taskset (`taskset -c 0,1 scripts/startup-time.sh 7`) for figures that
# compare across machines. The log is read every millisecond, so a figure may be up to
# about 1 ms late.
set -euo pipefail
runs=${1:-7}
look=${2:-}
build=${3:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/$build/pelidor"
anchor="$root/$build/bench/pelidor_bare_window"
[ -x "$program" ] || { echo "No program at $program; build it first (make build)." >&2; exit 1; }
[ -x "$anchor" ] || anchor=""

source "$(dirname "$0")/xvfb-lib.sh"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  runtime_root=$(mktemp -d /dev/shm/pelidor-startup.XXXXXX)
else
  runtime_root="$tmp/runtime"
fi
trap 'cleanup; rm -rf "$runtime_root"' EXIT

# Starts the given program (with the arguments after the folder) with fresh folders and prints the milliseconds until its log
# says "Window shown.".
time_one() {
  local exe=$1 base=$2
  shift 2
  local config="$base/config/Quorvane/Pelidor"
  local runtime="$runtime_root/$(basename "$base")"
  mkdir -p "$config" "$base/home" "$base/data" "$runtime"
  chmod 700 "$runtime"
  if [ -n "$look" ]; then printf '[View]\nTheme=%s\n' "$look" >"$config/settings.ini"; fi
  local start
  start=${EPOCHREALTIME/[.,]/}
  DISPLAY=":$display" HOME="$base/home" XDG_CONFIG_HOME="$base/config" XDG_DATA_HOME="$base/data" \
    XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb "$exe" "$@" >"$base/out.txt" 2>&1 &
  app_pid=$!
  wait_for_window_shown "$config/pelidor.log" "$app_pid" || true
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  # The X server and the kernel go on tearing the ended program down (its windows, pixmaps
  # and memory) for some tens of milliseconds; a start overlapping that ran 10 to 20 ms
  # slower, the program and the bare window alike, in about half of the runs.
  sleep 0.2
  [ -n "$shown_at" ] || { echo "$(basename "$exe"): the window was not shown." >&2; cat "$base/out.txt" >&2; return 1; }
  echo $(((shown_at - start) / 1000))
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

times=()
anchors=()
for run in $(seq 1 "$runs"); do
  ms=$(time_one "$program" "$tmp/run$run" --no-install)
  times+=("$ms")
  if [ -n "$anchor" ]; then
    bare=$(time_one "$anchor" "$tmp/anchor$run")
    anchors+=("$bare")
    echo "Run $run: $ms ms (bare window: $bare ms)"
  else
    echo "Run $run: $ms ms"
  fi
done
ours=$(median "${times[@]}")
echo "Median from start to the window shown: $ours ms (${runs} runs${look:+, look $look})"
if [ -n "$anchor" ]; then
  bare=$(median "${anchors[@]}")
  echo "Bare QMainWindow, same runs: $bare ms; ratio $(awk -v a="$ours" -v b="$bare" 'BEGIN {printf "%.2f", a / b}')"
  # Each run's program against the bare window started right after it: a change in the
  # machine's load during the runs moves both.
  ratios=()
  for i in "${!times[@]}"; do
    ratios+=("$(awk -v a="${times[$i]}" -v b="${anchors[$i]}" 'BEGIN {printf "%.3f", a / b}')")
  done
  sorted=$(printf '%s\n' "${ratios[@]}" | sort -n)
  echo "Median of the runs' own ratios: $(median "${ratios[@]}" | awk '{printf "%.2f", $1}')" \
    "(from $(head -1 <<<"$sorted" | awk '{printf "%.2f", $1}') to $(tail -1 <<<"$sorted" | awk '{printf "%.2f", $1}'))"
fi
