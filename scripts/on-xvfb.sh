#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb) with a window manager (openbox),
# as a person's desktop runs the window: windows mapped, activated and given
# the focus by the window manager, text drawn with the system's fonts. Both
# are stopped when the command ends; the script exits with its status.
#   scripts/on-xvfb.sh COMMAND [ARGS...]
set -euo pipefail

work=$(mktemp -d)
xvfb_pid=
wm_pid=
stop() {
  if [[ -n $wm_pid ]]; then kill "$wm_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

# wait_for FILE PID NAME: waits at most 10 s, while PID lives, for FILE to
# hold something; else says that NAME did not start.
wait_for() {
  for _ in $(seq 100); do
    [[ -s $1 ]] && return 0
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  echo "on-xvfb: $3 did not start" >&2
  return 1
}

# The server picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for "$work/display" "$xvfb_pid" Xvfb || { cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(tr -d '[:space:]' <"$work/display")
export DISPLAY

openbox --sm-disable --startup "sh -c 'echo ready >$work/wm-ready'" >"$work/openbox.log" 2>&1 &
wm_pid=$!
wait_for "$work/wm-ready" "$wm_pid" openbox || { cat "$work/openbox.log" >&2; exit 1; }

status=0
"$@" || status=$?
exit "$status"
