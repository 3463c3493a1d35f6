#!/usr/bin/env bash
# Where the start-up time goes: starts Pelidorion and the bare window of startup-time.sh
# under Xvfb with probes (perf's uprobes) on the program's own functions and on Qt's, and
# prints, for each, the median milliseconds from the program's exec to each point:
#
#   main              the program's main() is entered (the libraries are loaded)
#   app-start/-done   QApplication's constructor is entered / returns
#   look              the look is set (the fonts are loaded)
#   form-create       the main window starts to be built
#   a11y-start/-done  Qt's accessibility bridge is made (it connects to the session bus)
#   show-helper       Qt shows the window's children and sends the show event
#   shown             the window's show event ("Window shown." in the log)
#
# A point the run never reached is left out; the bare window has no look, no form and
# (before its show event) no accessibility bridge. The probes cost a little themselves, so
# read differences between points, not the totals: startup-time.sh gives those.
#
#   scripts/startup-phases.sh [runs] [build folder]
#
# Needs perf and the right to place uprobes (root, or kernel.perf_event_paranoid and
# tracefs permissions that allow it). Pin it like startup-time.sh
# (`taskset -c 0,1 scripts/startup-phases.sh 11`).
set -euo pipefail
runs=${1:-11}
build=${2:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/$build/pelidor"
anchor="$root/$build/bench/pelidor_bare_window"
[ -x "$program" ] || { echo "No program at $program; build it first (make build)." >&2; exit 1; }
command -v perf >/dev/null || { echo "perf is not installed (Debian: linux-perf)." >&2; exit 1; }

source "$(dirname "$0")/xvfb-lib.sh"
trap 'perf probe -q -d "pelidor_phase:*" 2>/dev/null || true; cleanup' EXIT

# (awk reads to the end: leaving early would end the writer with SIGPIPE, which pipefail reports.)
library() { readlink -f "$(ldd "$program" | awk -v name="$1" '$1 ~ name && found == "" {found = $3} END {print found}')"; }
address() {
  nm -D --defined-only "$1" |
    awk -v symbol="$2" '($3 == symbol || index($3, symbol "@") == 1) && found == "" {found = "0x" $1} END {print found}'
}
widgets=$(library libQt6Widgets)
gui=$(library libQt6Gui)

# Probe names: the group is pelidor_phase; each event's name is the point it marks.
add_probe() {  # file point location
  perf probe -q -x "$1" -a "pelidor_phase:$2=$3" >/dev/null 2>&1 || echo "Could not place the probe $2 in $1." >&2
}
perf probe -q -d "pelidor_phase:*" 2>/dev/null || true
add_probe "$program" main main
add_probe "$program" look _ZN7pelidor11LoadUiFontsEv
add_probe "$program" form_create _ZN7pelidor9TMainForm10FormCreateEv
add_probe "$program" shown _ZN7pelidor9TMainForm8FormShowEv
app=$(address "$widgets" _ZN12QApplicationC1ERiPPci)
add_probe "$widgets" app_start "$app"
add_probe "$widgets" app_done "$app%return"
add_probe "$widgets" show_helper "$(address "$widgets" _ZN14QWidgetPrivate11show_helperEv)"
bridge=$(address "$gui" _ZN20QSpiAccessibleBridgeC1Ev)
if [ -n "$bridge" ]; then
  add_probe "$gui" a11y_start "$bridge"
  add_probe "$gui" a11y_done "$bridge%return"
fi
if [ -x "$anchor" ]; then
  perf probe -q -x "$anchor" -a "pelidor_phase:bare_main=main" >/dev/null 2>&1 || true
fi
events=(-e sched:sched_process_exec)
for event in $(perf probe -l 2>/dev/null | awk '$1 ~ /^pelidor_phase:/ {print $1}'); do events+=(-e "$event"); done
[ ${#events[@]} -gt 2 ] || { echo "No probe could be placed (perf needs root or tracefs rights for uprobes)." >&2; exit 1; }

# Runs the program once under perf and prints "point=ms" for the first time each point was
# reached, counted from the exec.
time_points() {
  local exe=$1 base=$2
  shift 2
  mkdir -p "$base/config" "$base/home" "$base/data" "$base/runtime"
  chmod 700 "$base/runtime"
  DISPLAY=":$display" HOME="$base/home" XDG_CONFIG_HOME="$base/config" XDG_DATA_HOME="$base/data" \
    XDG_RUNTIME_DIR="$base/runtime" QT_QPA_PLATFORM=xcb \
    perf record -q -o "$base/perf.data" "${events[@]}" -- "$exe" "$@" >/dev/null 2>&1 &
  app_pid=$!
  wait_for_window_shown "$base/config/Quorvane/Pelidor/pelidor.log" "$app_pid" || true
  sleep 0.2  # the accessibility bridge of the bare window comes after its show event
  pkill -P "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  sleep 0.2
  perf script -i "$base/perf.data" -F time,event 2>/dev/null | awk '
    { time = $1; sub(":", "", time); event = $2; sub(":$", "", event); sub("^pelidor_phase:", "", event); sub("__return$", "", event) }
    event ~ /exec/ { if (start == "") start = time; next }
    start != "" && !(event in seen) { seen[event] = 1; printf "%s=%.1f ", event, (time - start) * 1000 }
    END { print "" }'
}

order="main bare_main app_start app_done look form_create a11y_start a11y_done show_helper shown"
report() {  # title, then one line of points a run
  local title=$1
  shift
  echo "$title (median ms from exec, $# runs):"
  printf '%s\n' "$@" | awk -v order="$order" '
    { for (i = 1; i <= NF; i++) { split($i, kv, "="); values[kv[1]] = values[kv[1]] " " kv[2] } }
    END {
      n = split(order, names, " ")
      for (k = 1; k <= n; k++) {
        name = names[k]; if (!(name in values)) continue
        m = split(substr(values[name], 2), list, " ")
        for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (list[j] + 0 < list[i] + 0) { t = list[i]; list[i] = list[j]; list[j] = t }
        label = name; sub("^bare_", "", label); gsub("_", "-", label)
        printf "  %-12s %6.1f  (%d of the runs)\n", label, list[int((m + 1) / 2)], m
      }
    }'
}

ours=()
bare=()
for run in $(seq 1 "$runs"); do
  ours+=("$(time_points "$program" "$tmp/run$run" --no-install)")
  [ -x "$anchor" ] && bare+=("$(time_points "$anchor" "$tmp/anchor$run")")
  echo "Run $run: ${ours[-1]}" >&2
done
report "Pelidorion" "${ours[@]}"
[ ${#bare[@]} -gt 0 ] && report "Bare QMainWindow" "${bare[@]}"
exit 0
