#!/usr/bin/env bash
# Builds Rezida twice (optimised, then with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both builds, then fuzzes
# the codec for about a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

build_and_test build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
build_and_test build/sanitize -DCMAKE_BUILD_TYPE=Debug -DREZIDA_SANITIZE=ON

# A bounded libFuzzer run of the codec under the sanitizers; a crash fails.
FUZZ_SECONDS=${FUZZ_SECONDS:-60} bash scripts/fuzz.sh
