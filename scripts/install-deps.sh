#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Zentrova
# need, and only those that are missing. Safe to run again.
set -euo pipefail

packages=(
  cmake g++ make
  qt6-base-dev qt6-qpa-plugins libgl-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libarchive-dev zlib1g-dev
  libsodium-dev pkg-config minisign libssl-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  fonts-noto-cjk fonts-dejavu-extra qt6-translations-l10n
  xvfb xauth openbox dbus at-spi2-core python3-pyatspi
  ansible-core
  dpkg-dev help2man lintian appstream desktop-file-utils bash-completion man-db
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}"
