# Sourced by the scripts that run Pelidorion under Xvfb: a temporary folder in $tmp, a
# virtual display in $display, a session bus, a clean-up of all three (and of $app_pid) on
# exit, and wait_for_window_shown.
tmp=$(mktemp -d)
xvfb_pid=""
bus_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A free display number; the screen is 1440 x 900 unless SCREENSHOT_SCREEN gives another size (800x600).
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 "${SCREENSHOT_SCREEN:-1440x900}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done

# A session bus of its own, as a desktop session gives one, unless there is one already.
# Without it every Qt program that asks for the bus (Qt's accessibility bridge does, while
# the first window is built) has the D-Bus library try to start one through dbus-launch:
# a fork of the whole process that no desktop user pays (a few milliseconds on a quiet
# test machine, 20 ms and more on a loaded one).
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-daemon >/dev/null; then
  if bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null); then
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    bus_pid=$(sed -n 2p <<<"$bus")
    export DBUS_SESSION_BUS_ADDRESS
  fi
fi

# A pipe nobody writes to: reading it with a time-out waits without starting a process.
mkfifo "$tmp/pause"
exec {pause_fd}<>"$tmp/pause"

# Waits until the log file $1 has the line "Window shown." (then sets shown_at to the
# microsecond it was seen, from $EPOCHREALTIME, and returns 0) or the process $2 has ended,
# for at most about 20 s. The log is read every millisecond with the shell's own commands
# only: a process started for each look would take processor time from a program being
# timed on the same cores.
wait_for_window_shown() {
  local log=$1 pid=$2 line i
  shown_at=""
  for ((i = 0; i < 20000; i++)); do
    if [ -r "$log" ]; then
      while IFS= read -r line; do
        if [[ $line == *"Window shown."* ]]; then
          shown_at=${EPOCHREALTIME/[.,]/}
          return 0
        fi
      done <"$log"
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    read -r -t 0.001 -u "$pause_fd" _ || true
  done
  return 1
}
