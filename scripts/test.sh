#!/usr/bin/env bash
# The full check, as continuous integration runs it:
# - one build with AddressSanitizer and UndefinedBehaviorSanitizer (Debug:
#   assertions on) runs every test and replays the real files, the fuzz seeds
#   and every reproducer through the fuzz target;
# - one optimised build (Release) of the libraries, the shared library, the
#   benchmarks and the fuzz targets must compile;
# - the codec and the import are fuzzed for a bounded time each
#   (FUZZ_SECONDS, 30 by default).
# Warnings are errors everywhere. Compiler output is cached with ccache (see
# scripts/compiler-cache.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
source scripts/compiler-cache.sh

jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DREZIDA_SANITIZE=ON \
  "${compiler_cache[@]}"
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DREZIDA_BUILD_TESTS=OFF \
  -DREZIDA_BUILD_BENCH=ON "${compiler_cache[@]}"
cmake --build build/release -j "$jobs"

bash scripts/fuzz.sh
