#!/usr/bin/env bash
# Starts Pelidorion under Xvfb with its own temporary home and settings folders and
# writes a PNG of the screen once the main window is shown.
#
#   scripts/screenshot.sh [out.png] [look key] [build folder] [standalone data] [start page]
#
# The look key (for example graphite or light) goes into [View] Theme of the temporary
# settings.ini; without one the program starts on its defaults. The log of the run is
# printed afterwards. The standalone data (for example demo) goes into [Server]
# StandaloneData. The start page is a page index (0 Today, 1 Computers, ...) for [Window]
# StartPage. SCREENSHOT_VIEW="Fluent=1" (or "Glossy=1", several separated by blanks) adds
# those keys to [View]. SCREENSHOT_SIZE=800x600 moves the window to the top left corner,
# gives it that size and takes the picture of the window alone. SCREENSHOT_CLICKS="x,y
# x,y ..." clicks those screen points (with xdotool) before the picture is taken, for
# example to select a computer; "x,y,3" clicks there with the right button, and a point
# written "ctrl+x,y" or "shift+x,y" is clicked with that key held. SCREENSHOT_TYPE="text"
# then types that text (with xdotool) where the focus is, for example a search after a click
# into the search box, and waits for the answer. SCREENSHOT_HOVER="x,y" then moves the
# pointer there without a click and waits for the tip balloon and the row highlight.
# SCREENSHOT_DRAG="x,y x,y" presses the left button at the first point and moves to the
# second, holding it.
# SCREENSHOT_SCREEN=800x600 gives the virtual screen that size (1440x900 without), and
# SCREENSHOT_WHOLE=1 takes the whole screen also with SCREENSHOT_SIZE (for windows that
# open over the main window, such as the tool windows).
# SCREENSHOT_FONTS="PageTitle=DejaVu Serif|30" puts that line
# into [Fonts]. With the Documents page (start page 4) the sample documents profile and
# folder tree of tests/fixtures/docs-sample are put in place first, in the view that
# SCREENSHOT_DOCS_VIEW names (details, tiles, pictures or names; details when unset),
# and the picture waits until the page has read the profile.
set -euo pipefail
out=$(realpath -m "${1:-pelidor-window.png}")
look=${2:-}
build=${3:-build}
data=${4:-}
page=${5:-}
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/$build/pelidor"
[ -x "$program" ] || { echo "No program at $program; build it first (make build)." >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed." >&2; exit 1; }
command -v import >/dev/null || { echo "ImageMagick's import is not installed." >&2; exit 1; }

source "$(dirname "$0")/xvfb-lib.sh"

config="$tmp/config/Quorvane/Pelidor"
mkdir -p "$config" "$tmp/home" "$tmp/data"
if [ -n "$look" ] || [ -n "${SCREENSHOT_VIEW:-}" ]; then
  printf '[View]\n' >>"$config/settings.ini"
  if [ -n "$look" ]; then printf 'Theme=%s\n' "$look" >>"$config/settings.ini"; fi
  for key in ${SCREENSHOT_VIEW:-}; do printf '%s\n' "$key" >>"$config/settings.ini"; done
fi
if [ -n "$data" ]; then printf '[Server]\nMode=standalone\nStandaloneData=%s\n' "$data" >>"$config/settings.ini"; fi
if [ -n "$page" ]; then printf '[Window]\nStartPage=%s\n' "$page" >>"$config/settings.ini"; fi
if [ -n "${SCREENSHOT_FONTS:-}" ]; then printf '[Fonts]\n%s\n' "$SCREENSHOT_FONTS" >>"$config/settings.ini"; fi
if [ "$page" = "4" ]; then
  "$root/tests/fixtures/docs-sample/put-in-place.sh" "$tmp/config" "$tmp/data" "${SCREENSHOT_DOCS_VIEW:-details}"
fi

DISPLAY=":$display" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
  QT_QPA_PLATFORM=xcb "$program" --no-install >"$tmp/out.txt" 2>&1 &
app_pid=$!
if ! wait_for_window_shown "$config/pelidor.log" "$app_pid" && ! kill -0 "$app_pid" 2>/dev/null; then
  echo "The program ended:" >&2
  cat "$tmp/out.txt" >&2
  exit 1
fi
# The pointer rests in the screen's corner, so that no tip covers the picture.
if [ -z "${SCREENSHOT_HOVER:-}${SCREENSHOT_CLICKS:-}" ] && command -v xdotool >/dev/null; then
  DISPLAY=":$display" xdotool mousemove 1439 899
fi
sleep 1  # let the first paint finish
if [ "$page" = "4" ]; then sleep 2.5; fi  # the Documents page reads its profile 2 s after it is made
if [ "$page" = "3" ]; then sleep 3; fi  # the Apps page reads its list 2.5 s after it is made
window=root
if [ -n "${SCREENSHOT_SIZE:-}" ]; then
  command -v xdotool >/dev/null || { echo "SCREENSHOT_SIZE needs xdotool." >&2; exit 1; }
  window=$(DISPLAY=":$display" xdotool search --name '^Pelidorion [0-9]' | head -n 1)  # the main window's title carries the version
  DISPLAY=":$display" xdotool windowmove "$window" 0 0 windowsize "$window" "${SCREENSHOT_SIZE%x*}" "${SCREENSHOT_SIZE#*x}"
  sleep 1
fi
for point in ${SCREENSHOT_CLICKS:-}; do
  command -v xdotool >/dev/null || { echo "SCREENSHOT_CLICKS needs xdotool." >&2; exit 1; }
  keys=""
  case "$point" in *+*) keys=${point%+*}; point=${point##*+} ;; esac
  IFS=, read -r x y button <<<"$point"
  [ -z "$keys" ] || DISPLAY=":$display" xdotool keydown "$keys"
  DISPLAY=":$display" xdotool mousemove "$x" "$y" click "${button:-1}"
  [ -z "$keys" ] || DISPLAY=":$display" xdotool keyup "$keys"
  sleep 0.6
done
if [ -n "${SCREENSHOT_TYPE:-}" ]; then
  command -v xdotool >/dev/null || { echo "SCREENSHOT_TYPE needs xdotool." >&2; exit 1; }
  DISPLAY=":$display" xdotool type --delay 60 "$SCREENSHOT_TYPE"
  [ -n "${SCREENSHOT_HOVER:-}" ] || DISPLAY=":$display" xdotool mousemove 1439 899
  sleep 1.5  # the search starts 150 ms after the last key; its answer and the list follow
fi
if [ -n "${SCREENSHOT_DRAG:-}" ]; then
  command -v xdotool >/dev/null || { echo "SCREENSHOT_DRAG needs xdotool." >&2; exit 1; }
  read -r from to <<<"$SCREENSHOT_DRAG"
  DISPLAY=":$display" xdotool mousemove "${from%,*}" "${from#*,}" mousedown 1
  sleep 0.3
  DISPLAY=":$display" xdotool mousemove $(((${from%,*} + ${to%,*}) / 2)) $(((${from#*,} + ${to#*,}) / 2 + 10))
  sleep 0.3
  DISPLAY=":$display" xdotool mousemove "${to%,*}" "${to#*,}"
  sleep 0.8  # the picture shows the drop line or box with the button still held
fi
if [ -n "${SCREENSHOT_HOVER:-}" ]; then
  command -v xdotool >/dev/null || { echo "SCREENSHOT_HOVER needs xdotool." >&2; exit 1; }
  DISPLAY=":$display" xdotool mousemove "${SCREENSHOT_HOVER%,*}" "${SCREENSHOT_HOVER#*,}"
  sleep 1.2  # the balloon shows after 600 ms of rest
fi
if [ -n "${SCREENSHOT_WHOLE:-}" ]; then sleep 1; window=root; fi
# import now and then cannot read a window that is being repainted: try again, and for a
# sized window (at the top left corner, no frame under Xvfb) take that part of the screen.
for attempt in 1 2 3 4; do
  DISPLAY=":$display" import -window "$window" "$out" 2>"$tmp/import.txt" && break
  if [ "$window" != root ]; then
    eval "$(DISPLAY=":$display" xdotool getwindowgeometry --shell "$window")"
    DISPLAY=":$display" import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out" \
      2>>"$tmp/import.txt" && break
  fi
  [ "$attempt" = 4 ] && { cat "$tmp/import.txt" >&2; exit 1; }
  sleep 0.5
done
echo "Wrote $out"
echo "--- pelidor.log"
cat "$config/pelidor.log"
