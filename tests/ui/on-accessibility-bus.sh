#!/usr/bin/env bash
# Runs a test program as a screen reader's desktop runs the window: on an X
# server of its own with a window manager (scripts/on-xvfb.sh), with a session
# bus, and with the accessibility bus started and told that a screen reader
# is on, as Orca tells it. The AT-SPI client (python3-pyatspi) is the test's.
# Exits 77, the test's "skipped", with a message where the bus cannot start.
#   tests/ui/on-accessibility-bus.sh PROGRAM [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ ${1:-} == --on-bus ]]; then
  shift
  # Starts the accessibility bus (org.a11y.Bus, from at-spi2-core) on demand.
  if ! why=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
      org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
      string:ScreenReaderEnabled variant:boolean:true 2>&1); then
    echo "skipped: the accessibility bus did not start: $why"
    exit 77
  fi
  exec "$@"
fi

if ! command -v dbus-run-session >/dev/null || ! command -v dbus-send >/dev/null; then
  echo "skipped: no session bus (dbus-run-session, dbus-send: Debian's dbus)"
  exit 77
fi
# Debian's python3-pyatspi belongs to the system's Python, which need not be
# the first python3 on PATH.
python=
for candidate in $(type -ap python3); do
  if "$candidate" -c 'import pyatspi' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [[ -z $python ]]; then
  echo "no python3 with pyatspi (Debian: python3-pyatspi; scripts/install-deps.sh)" >&2
  exit 1
fi
export ZENTROVA_PYTHON=$python
exec "$here/../../scripts/on-xvfb.sh" dbus-run-session -- "$here/on-accessibility-bus.sh" \
  --on-bus "$@"
