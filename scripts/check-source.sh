#!/usr/bin/env bash
# The source checks of the test command: every C++ file formatted as
# .clang-format says, and clang-tidy's deliberate set (.clang-tidy) clean over
# the program's sources. Needs the plain build's compile_commands.json.
#   scripts/check-source.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
jobs=${ZENTROVA_JOBS:-2}

echo "-- clang-format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "-- clang-tidy"
tidy=run-clang-tidy
command -v "$tidy" >/dev/null || tidy=run-clang-tidy-14
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! git ls-files 'app/*.cpp' 'cli/*.cpp' 'commands/*.cpp' 'eventloop/*.cpp' 'explain/*.cpp' \
    'image/*.cpp' 'lzh/*.cpp' 'res/*.cpp' 'rollout/*.cpp' 'settings/*.cpp' 'sim/*.cpp' \
    'transfer/*.cpp' 'trust/*.cpp' 'ui/*.cpp' |
    xargs "$tidy" -quiet -p "$build" -j "$jobs" -extra-arg=-Wno-unknown-warning-option >"$log" 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E 'error:|warning:' | sort -u || cat "$log"
  echo "clang-tidy found the problems above"
  exit 1
fi
echo "source checks passed"
