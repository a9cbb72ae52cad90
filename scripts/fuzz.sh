#!/usr/bin/env bash
# Runs the codec fuzz target under libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time (FUZZ_SECONDS, 60 by
# default), seeded from tests/data. A crash fails the run; its reproducer is
# left in tests/data/fuzz-regressions/ to be committed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzzing skipped" >&2
  exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DREZIDA_SANITIZE=ON -DREZIDA_FUZZ=ON -DREZIDA_BUILD_TESTS=OFF
cmake --build build/fuzz --target codec_fuzz -j "$(nproc 2>/dev/null || echo 2)"
corpus=build/fuzz/corpus
mkdir -p "$corpus"
cp tests/data/ok/* tests/data/errors/* tests/data/fuzz-regressions/*.fbx "$corpus"/ 2>/dev/null || true
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build/fuzz/fuzz/codec_fuzz "$corpus" -max_total_time="$seconds" -max_len=262144 \
  -rss_limit_mb=2048 -timeout=25 -artifact_prefix=tests/data/fuzz-regressions/
