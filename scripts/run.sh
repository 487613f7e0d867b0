#!/usr/bin/env bash
# The run command: installs what is missing, builds, starts the router
# simulator on loopback and flashes the bundled sample image into it - through
# the window when a display is present, through zentrova-cli otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset plain >/dev/null
cmake --build build/plain -j"${ZENTROVA_JOBS:-2}" --target zentrova zentrova-cli zentrova-router-sim

bin=build/plain/bin
image=samples/sample-firmware.img
port=${ZENTROVA_PORT:-2222}
work=$(mktemp -d)
received=$work/received.img

# The simulator's lines go to a log file of their own: on the terminal they
# would land on the tool's progress bar.
log=build/plain/router-sim.log
"$bin"/zentrova-router-sim --listen "127.0.0.1:$port" --once --save "$received" >"$log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$work"' EXIT
# The simulator's first line says it listens; wait for it (at most 10 s).
for _ in $(seq 100); do
  grep -q '^listening' "$log" && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^listening' "$log"; then
  echo "The router simulator did not start (is port $port taken? set ZENTROVA_PORT; see $log)." >&2
  exit 1
fi
echo "The router simulator listens on 127.0.0.1:$port; its lines go to $log."

if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  echo "Opening the window. Type 127.0.0.1 as host name and $port as port number, press"
  echo "Download (or Enter), choose $PWD/$image"
  echo "and answer the boxes. Close the window when the log says \"Download finished\"."
  "$bin"/zentrova
else
  echo "No display: flashing $image into the simulator on 127.0.0.1:$port with zentrova-cli"
  "$bin"/zentrova-cli download --host 127.0.0.1 --port "$port" --yes "$image"
fi

if wait "$sim" && cmp -s "$image" "$received"; then
  echo "The simulator received the whole image, byte for byte."
else
  echo "The simulator did not receive the whole image." >&2
  exit 1
fi
