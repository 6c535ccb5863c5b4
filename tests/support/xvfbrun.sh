#!/usr/bin/env bash
# Runs one test program on a private X server, so windows are drawn by a real
# X11 platform plugin and their screenshots show what a user would see.
# Xvfb picks a free display itself (-displayfd), so parallel tests never race
# for a display number. XVFB_SCREEN sets the screen's size (WIDTHxHEIGHTxDEPTH).
set -euo pipefail
dispfile=$(mktemp)
trap 'rm -f "$dispfile"; [[ -n "${xpid:-}" ]] && kill "$xpid" 2>/dev/null || true' EXIT
Xvfb -displayfd 1 -screen 0 "${XVFB_SCREEN:-1600x1000x24}" -nolisten tcp >"$dispfile" 2>/dev/null &
xpid=$!
for _ in $(seq 400); do
  [[ -s "$dispfile" ]] && break
  sleep 0.05
done
display=$(head -n1 "$dispfile")
[[ -n "$display" ]] || { echo "xvfbrun: Xvfb did not start" >&2; exit 1; }
# No OpenGL: the windows do not need it, and the GL libraries keep
# allocations that the leak checker would report.
DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none "$@"
