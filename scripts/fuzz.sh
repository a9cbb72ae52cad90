#!/usr/bin/env bash
# Runs the codec fuzz target, then the import fuzz targets of the FBX 7, the
# FBX 6 and the FBX 5 reader, under libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, each for a bounded time (FUZZ_SECONDS, 30 by
# default), then the whole-array inflater's target (against zlib) for at
# most 20 seconds and the surface conversions' target for at most 5. The
# triangulator's target is built too, so that clang checks the conversion
# library with warnings as errors. The seeds are small files of every form
# that the codec's own writer makes and, for the imports, the hostile shapes
# of the hostile-file tests at 4 KiB at most (codec_fuzz_seeds,
# import_fuzz_seeds, import_v6_fuzz_seeds, import_v5_fuzz_seeds), zlib's
# streams of every level and strategy and handmade ones for the inflater
# (inflate_fuzz_seeds), with the committed reproducers; inputs stay under
# 4 KiB so that each costs little. The real files of tests/data are
# replayed by ctest instead. Each target fuzzes in one process per core
# (libFuzzer's fork mode): the same search, more inputs in the same time. A
# crash, a time-out or running out of memory fails the run; its reproducer
# is left in tests/data/fuzz-regressions/ to be committed. The targets
# build in build/sanitize, the build of test.sh (sanitize-build.sh), so that
# after test.sh nothing is left to compile.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzzing skipped" >&2
  exit 0
fi
source scripts/compiler-cache.sh
source scripts/sanitize-build.sh
build=$sanitize_build
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$build" --target codec_fuzz codec_fuzz_seeds import_fuzz import_fuzz_seeds \
  import_v6_fuzz import_v6_fuzz_seeds import_v5_fuzz import_v5_fuzz_seeds inflate_fuzz \
  inflate_fuzz_seeds surface_fuzz triangulator_fuzz -j "$jobs"

# run_fuzz <target> <seconds> <artifact folder> <corpus folders...>: one
# libFuzzer process per core, each for the whole time, sharing the first
# corpus folder (where new inputs go), so that they build on each other's
# finds. Their logs go to build/sanitize/fuzz/<target>-logs/. Options of
# one target's own come in the array fuzz_options.
fuzz_options=()
run_fuzz() {
  local target=$1 time=$2 artifacts=$3 status=0 folder
  shift 3
  local logs=$PWD/$build/fuzz/$target-logs corpora=()
  for folder in "$@"; do corpora+=("$(realpath "$folder")"); done
  artifacts=$(realpath "$artifacts")
  rm -rf "$logs" && mkdir -p "$logs"
  (cd "$logs" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$OLDPWD/$build/fuzz/$target" "${corpora[@]}" -jobs="$jobs" -workers="$jobs" \
      -max_total_time="$time" -max_len=4096 -rss_limit_mb=2048 -timeout=25 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "${fuzz_options[@]}" \
      >/dev/null 2>&1) ||
    status=$?
  if [ "$status" -ne 0 ]; then
    cat "$logs"/fuzz-*.log
    echo "$target: a fuzzing process failed (logs above, reproducer in $artifacts/)" >&2
    return "$status"
  fi
  awk -v target="$target" -v time="$time" -v jobs="$jobs" '
    /^stat::number_of_executed_units:/ { runs += $2 }
    END { printf "%s: %d inputs in %d s by %d processes (%d a second, %d per process)\n",
          target, runs, time, jobs, runs / time, runs / time / jobs }' "$logs"/fuzz-*.log
}

corpus=$build/fuzz/corpus
seeds=$build/fuzz/seeds
mkdir -p "$corpus"
"$build"/fuzz/codec_fuzz_seeds "$seeds" >/dev/null
run_fuzz codec_fuzz "$seconds" tests/data/fuzz-regressions "$corpus" "$seeds" \
  tests/data/fuzz-regressions

# The same bound for the import of a file into a scene through the FBX 7
# reader, then the FBX 6 and the FBX 5 reader, from small scene files the
# writer makes. Embedded files of an older input go to a private folder the
# target makes and empties. libFuzzer's schedule stops counting a feature
# as rare once 16 inputs reached it (255 by default): an import input
# reaches thousands of edges, and libFuzzer looks each one up in its list of
# rare features, which this keeps short. A process then ran about 15% more inputs
# for its time (4,000 inputs of each import target from the seeds), and in
# 30 s runs the search reached as much of the library or more.
fuzz_import() {
  local target=$1 files=$build/fuzz/$2 regressions=tests/data/fuzz-regressions/$2
  local fuzz_options=(-entropic_feature_frequency_threshold=16)
  mkdir -p "${files}_corpus" "$regressions"
  "$build/fuzz/${target}_seeds" "${files}_seeds" >/dev/null
  run_fuzz "$target" "$seconds" "$regressions" "${files}_corpus" "${files}_seeds" "$regressions"
}
fuzz_import import_fuzz import
fuzz_import import_v6_fuzz import_v6
fuzz_import import_v5_fuzz import_v5

# The whole-array inflater against zlib, briefly: its code is small, and
# its coverage stops growing within the first seconds from the seeds.
inflate_seconds=$(( seconds < 20 ? seconds : 20 ))
mkdir -p "$build"/fuzz/inflate_corpus tests/data/fuzz-regressions/inflate
"$build"/fuzz/inflate_fuzz_seeds "$build"/fuzz/inflate_seeds >/dev/null
run_fuzz inflate_fuzz "$inflate_seconds" tests/data/fuzz-regressions/inflate \
  "$build"/fuzz/inflate_corpus "$build"/fuzz/inflate_seeds tests/data/fuzz-regressions/inflate

# The surface conversions, briefly: each input tessellates a whole grid, so
# a few seconds already cover the orders, forms and bad counts.
surface_seconds=$(( seconds < 5 ? seconds : 5 ))
mkdir -p "$build"/fuzz/surface_corpus tests/data/fuzz-regressions/surfaces
run_fuzz surface_fuzz "$surface_seconds" tests/data/fuzz-regressions/surfaces \
  "$build"/fuzz/surface_corpus tests/data/fuzz-regressions/surfaces
