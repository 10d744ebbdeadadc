#!/usr/bin/env bash
# Runs the GUI smoke test (tests/smoke) under a real X server: a private Xvfb display with
# openbox as the window manager and the GTK platform theme, so that file dialogs are the
# desktop's native ones. Usage: scripts/smoke-xcb.sh path/to/velm_smoke_tests [gtest args].
# Exits 77 (skipped) where Xvfb or openbox is not installed.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  for tool in xvfb-run openbox xauth; do
    command -v "$tool" >/dev/null || { echo "smoke-xcb: $tool not installed, skipped"; exit 77; }
  done
  # -a: the first free display number, so that parallel runs do not meet; -noreset: the
  # server stays as it is when its last client goes (a probe below is one).
  exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp -noreset" "$0" --inside "$@"
fi
shift
test_binary=$1
shift

# The server may still be settling when xvfb-run hands over: wait until it answers
# (within 20 seconds).
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTED >/dev/null 2>&1 && break
  sleep 0.1
done
xprop -root _NET_SUPPORTED >/dev/null 2>&1 || { echo "smoke-xcb: the X server does not answer"; exit 1; }

# The window manager, its own session in this display; gone when the test ends.
wm=
wm_log=$(mktemp)
trap 'if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; fi; rm -f "$wm_log"' EXIT
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# Ready when it has announced itself on the root window (EWMH), within 20 seconds; started
# again should it end before that.
for attempt in 1 2 3; do
  openbox --sm-disable >"$wm_log" 2>&1 &
  wm=$!
  for _ in $(seq 200); do
    wm_ready && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  wm_ready && break
  echo "smoke-xcb: openbox did not start (attempt $attempt):"; cat "$wm_log"
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  wm=
done
wm_ready || exit 1

export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3
# No session bus here: GTK's accessibility bridge stays out of the way.
export NO_AT_BRIDGE=1 GTK_A11Y=none
# Nor a settings daemon: GTK keeps its settings in memory instead of warning at every dialog.
export GSETTINGS_BACKEND=memory
"$test_binary" "$@"
