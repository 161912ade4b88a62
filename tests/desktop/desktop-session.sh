#!/usr/bin/env bash
# Runs a command on a desktop of its own: a fresh Xvfb screen of the given
# size with the openbox window manager, on a display number the X server
# picks itself, so that any number of these run side by side.
#
#   desktop-session.sh 1280x800 -- program arguments...
#
# The command sees DISPLAY and QT_QPA_PLATFORM=xcb; its exit status is the
# script's. Xvfb and openbox are ended (by their process ids) on the way out.
set -euo pipefail

size=$1
shift
[ "${1:-}" = "--" ] && shift

for tool in Xvfb openbox xdotool xprop xwininfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "desktop-session: $tool not found: run scripts/setup" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: the server writes the display number it took once it listens.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
display=":$(head -n1 "$work/display")"
[ "$display" != ":" ] || { echo "desktop-session: Xvfb did not start" >&2; exit 1; }
export DISPLAY=$display

# openbox announces itself on the root window once it manages windows.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; exit 1; }
  sleep 0.05
done

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
export ZNM_DESKTOP_SIZE=$size
status=0
"$@" || status=$?
exit "$status"
