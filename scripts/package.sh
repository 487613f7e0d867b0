#!/usr/bin/env bash
# Builds the Debian package: the release build, then `cpack -G DEB`, then
# lintian. Prints the package's path on its last line.
#   scripts/package.sh            -> build/release/zentrova_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2
jobs=${ZENTROVA_JOBS:-2}
cmake --preset release >&2
cmake --build --preset release -j"$jobs" >&2
(cd build/release && cpack -G DEB >&2)
package=$(ls -t build/release/zentrova_*.deb | head -n 1)

# lintian: errors fail the build; warnings are listed.
lintian --fail-on error --info \
  "$package" >&2
echo "$package"
