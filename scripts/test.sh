#!/usr/bin/env bash
# The test command: installs what is missing, builds the project twice (plain,
# and with AddressSanitizer + UndefinedBehaviorSanitizer), runs every test in
# both builds, checks the sources' format and runs clang-tidy over them, then
# builds the fuzz targets with clang and runs each briefly, then builds the
# Debian package and tries it installed (as root).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=${ZENTROVA_JOBS:-2}
passed=0

# Runs one build's tests (its test preset) and adds them to the count (a
# failure ends the script).
run_tests() {
  local log
  log=$(mktemp)
  ctest --preset "$1" -j"$jobs" | tee "$log"
  passed=$((passed + $(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)))
  rm -f "$log"
}

echo "== plain build"
cmake --preset plain >/dev/null
cmake --build --preset plain -j"$jobs"
run_tests plain

echo "== source checks (format, clang-tidy)"
scripts/check-source.sh build/plain

echo "== sanitizer build"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
run_tests asan  # its preset sets the sanitizers' options

echo "== fuzz targets"
# The fuzz targets run under the sanitizer options of the asan test preset.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
scripts/fuzz.sh --short

echo "== the Debian package"
scripts/test-package.sh

echo "== both builds"
echo "total: $passed passed, 0 failed"
