#!/usr/bin/env bash
# The test command: installs what is missing, builds the project twice (plain,
# and with AddressSanitizer + UndefinedBehaviorSanitizer), runs every test in
# both builds, runs the window's tests of the plain build once more on a
# private X server with a window manager, checks the sources' format and runs
# clang-tidy over them, then builds the fuzz targets with clang and runs each
# briefly, then builds the Debian package and tries it installed (as root).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=${ZENTROVA_JOBS:-2}
passed=0

# Runs one ctest command (a test preset) and adds its tests to the count (a
# failure ends the script).
run_tests() {
  local log
  log=$(mktemp)
  "$@" | tee "$log"
  passed=$((passed + $(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)))
  rm -f "$log"
}

echo "== plain build"
cmake --preset plain >/dev/null
cmake --build --preset plain -j"$jobs"
run_tests ctest --preset plain -j"$jobs"

echo "== the window's tests on an X server (Xvfb, openbox; English and Japanese)"
run_tests scripts/on-xvfb.sh ctest --preset window-xvfb  # one at a time: they share the focus

echo "== source checks (format, clang-tidy)"
scripts/check-source.sh build/plain

echo "== sanitizer build"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
run_tests ctest --preset asan -j"$jobs"  # its preset sets the sanitizers' options

echo "== fuzz targets"
# The fuzz targets run under the sanitizer options of the asan test preset.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
scripts/fuzz.sh --short

echo "== the Debian package"
scripts/test-package.sh

echo "== all passes"
echo "total: $passed passed, 0 failed"
