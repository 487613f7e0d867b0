#!/usr/bin/env bash
# Draws the main window, the Base Address dialog and the About dialog in
# English and in Japanese into docs/*.png (the pictures of the README).
# Uses Qt's offscreen platform; the Japanese texts need a Japanese font
# (Debian: fonts-noto-cjk).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset plain >/dev/null
cmake --build --preset plain -j"${ZENTROVA_JOBS:-2}" --target zentrova-screenshots
build=build/plain

export QT_QPA_PLATFORM=offscreen
# A private settings folder: the operator's own settings stay out of the pictures.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
for scale in 1 2; do
  for locale in C ja_JP.UTF-8; do
    QT_SCALE_FACTOR=$scale LANGUAGE= LC_ALL= LC_MESSAGES= LANG=$locale \
      "$build"/bin/zentrova-screenshots docs
  done
done
