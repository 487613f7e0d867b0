#!/usr/bin/env bash
# The package as a user gets it: builds zentrova_*.deb (scripts/package.sh,
# which runs lintian), validates the desktop entry and the AppStream
# metadata, installs the package with dpkg, uses the installed programs
# (version, man page, completion, a download from the installed zentrova-cli
# into the installed simulator) and removes the package again.
# Installing needs root: elsewhere the test says so and is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: the package test installs with dpkg and needs root"
  exit 0
fi
if dpkg-query -W -f='${Status}' zentrova 2>/dev/null | grep -q 'install ok installed'; then
  echo "SKIP: a zentrova package is installed on this machine already; the test leaves it alone"
  exit 0
fi

desktop-file-validate res/zentrova.desktop
appstreamcli validate --no-net res/zentrova.metainfo.xml
package=$(scripts/package.sh | tail -n 1)
# The window starts from what the package depends on: Qt's platform plugins too.
dpkg-deb -f "$package" Depends | grep -q 'qt6-qpa-plugins' ||
  { echo "the package does not depend on qt6-qpa-plugins"; exit 1; }
# Qt's own texts in the Japanese window come from Qt's translations.
dpkg-deb -f "$package" Recommends | grep -q 'qt6-translations-l10n' ||
  { echo "the package does not recommend qt6-translations-l10n"; exit 1; }
echo "== installing $package"

work=$(mktemp -d)
cleanup() {
  dpkg -r zentrova >/dev/null 2>&1 || true
  local pid
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
dpkg -i "$package"

version=$(sed -n 's/^project(Zentrova VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for program in zentrova zentrova-cli zentrova-router-sim; do
  [[ $(command -v "$program") == /usr/bin/$program ]]
  [[ $(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version) == "$program $version" ]]
  man -w "$program" >/dev/null
done
# zentrova-cli's page describes every command and their options.
cli_page=$(MANWIDTH=200 man zentrova-cli 2>/dev/null)
for word in "download" "--timeout SECONDS" "--parallel N" "--json" "-q, --quiet"; do
  grep -qF -- "$word" <<<"$cli_page" || { echo "man zentrova-cli lacks $word"; exit 1; }
done
[[ -f /usr/share/icons/hicolor/48x48/apps/zentrova.png ]]
desktop-file-validate /usr/share/applications/zentrova.desktop
bash -c 'source /usr/share/bash-completion/completions/zentrova-cli && complete -p zentrova-cli' >/dev/null

/usr/bin/zentrova-router-sim --listen 127.0.0.1:0 --scenario ready --once \
  --save "$work/received.img" >"$work/sim.out" &
sim=$!
for _ in $(seq 50); do grep -q '^listening on' "$work/sim.out" && break; sleep 0.1; done
port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/sim.out")
XDG_CONFIG_HOME=$work/config /usr/bin/zentrova-cli download --host 127.0.0.1 --port "$port" \
  --yes samples/sample-firmware.img
wait "$sim"
cmp "$work/received.img" samples/sample-firmware.img

dpkg -r zentrova
[[ ! -e /usr/bin/zentrova-cli ]]
echo "package test passed: built, lintian-clean, installed, used and removed"
