#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them.
#   scripts/fuzz.sh --short      a few seconds each (part of the test command)
#   scripts/fuzz.sh [SECONDS]    SECONDS each (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=300
if [[ ${1:-} == --short ]]; then seconds=10; elif [[ -n ${1:-} ]]; then seconds=$1; fi

if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzz targets skipped"
  exit 0
fi

cmake --preset fuzz >/dev/null
targets=$(cmake --build build/fuzz --target help | sed -n 's/^\.\.\. \(fuzz_[a-z_0-9]*\).*/\1/p' |
  grep -v '_autogen$' || true)
if [[ -z $targets ]]; then
  echo "no fuzz targets"
  exit 0
fi
# shellcheck disable=SC2086
cmake --build build/fuzz -j"${ZENTROVA_JOBS:-2}" --target $targets

failed=0
for target in $targets; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  seeds=fuzz/seeds/${target#fuzz_}
  seed_args=()
  [[ -d $seeds ]] && seed_args=("$seeds")
  echo "-- $target: ${seconds}s"
  if ! build/fuzz/bin/"$target" -max_total_time="$seconds" -print_final_stats=0 \
        "$corpus" "${seed_args[@]}" >build/fuzz/"$target".log 2>&1; then
    tail -n 40 build/fuzz/"$target".log
    failed=1
  fi
done
exit $failed
