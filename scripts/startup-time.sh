#!/usr/bin/env bash
# Measures the time from starting Pelidorion to its main window being shown ("Window
# shown." in pelidor.log), under Xvfb, each run with fresh temporary folders.
#
#   scripts/startup-time.sh [runs] [look key] [build folder]
#
# Prints every run and the median in milliseconds. The log is polled every 5 ms, so a
# figure may be up to about 5 ms late.
set -euo pipefail
runs=${1:-7}
look=${2:-}
build=${3:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/$build/pelidor"
[ -x "$program" ] || { echo "No program at $program; build it first (make build)." >&2; exit 1; }

source "$(dirname "$0")/xvfb-lib.sh"

times=()
for run in $(seq 1 "$runs"); do
  base="$tmp/run$run"
  config="$base/config/Quorvane/Pelidor"
  mkdir -p "$config" "$base/home" "$base/data"
  if [ -n "$look" ]; then printf '[View]\nTheme=%s\n' "$look" >"$config/settings.ini"; fi
  start=$(date +%s%N)
  DISPLAY=":$display" HOME="$base/home" XDG_CONFIG_HOME="$base/config" XDG_DATA_HOME="$base/data" \
    QT_QPA_PLATFORM=xcb "$program" >"$base/out.txt" 2>&1 &
  app_pid=$!
  shown=""
  for _ in $(seq 1 4000); do
    if grep -q "Window shown." "$config/pelidor.log" 2>/dev/null; then shown=$(date +%s%N); break; fi
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.005
  done
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  [ -n "$shown" ] || { echo "Run $run: the window was not shown." >&2; cat "$base/out.txt" >&2; exit 1; }
  ms=$(((shown - start) / 1000000))
  times+=("$ms")
  echo "Run $run: $ms ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}')
echo "Median from start to the window shown: $median ms (${runs} runs${look:+, look $look})"
