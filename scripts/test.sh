#!/usr/bin/env bash
# The full check, as continuous integration runs it:
# - no include in src/ reaches up the layers (check-layers.sh);
# - the public header compiles for a caller built with MSVC, in C89 to C11
#   and C++98 to C++20 (check-public-header.sh);
# - one build with AddressSanitizer and UndefinedBehaviorSanitizer (clang,
#   Debug: assertions on) runs every test and replays the real files, the
#   fuzz seeds and every reproducer through the fuzz targets; it holds the
#   libFuzzer targets too (see sanitize-build.sh);
# - one optimised build (GCC, Release) of the libraries, the shared library,
#   the examples, the benchmarks and the fuzz targets must compile, so that
#   both compilers check the library, and no function of the library takes
#   a stack frame over 16 KiB (check-stack.sh). The tests stay out of it:
#   with GCC a test source costs about twice what it costs in the clang
#   build, so they would add more than the whole sanitized build. GCC checks
#   the tests in every developer build (build/dev) and at every landing;
# - that optimised build is installed under build/release/install and the
#   example is built against the installed package (check-install.sh);
# - the codec and the import are fuzzed for a bounded time each
#   (FUZZ_SECONDS, 30 by default) from the sanitized build;
# - last, the Windows DLL is cross-built (mingw-w64) as it ships, optimised
#   and without assertions, stripped, checked with its debug file, import
#   libraries and version resource, and every test program, the examples, a
#   caller built as MSVC builds one (also delay-loading the DLL, and also
#   against the installed package) and the fuzz replays run against it under
#   wine in a fresh prefix (see build-windows.sh).
# Warnings are errors everywhere. Compiler output is cached with ccache (see
# scripts/compiler-cache.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/check-layers.sh
bash scripts/setup-deps.sh
bash scripts/check-public-header.sh
source scripts/compiler-cache.sh

jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

source scripts/sanitize-build.sh
cmake --build "$sanitize_build" -j "$jobs"
ctest --test-dir "$sanitize_build" --output-on-failure -j "$jobs"

CC=gcc CXX=g++ cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DREZIDA_BUILD_TESTS=OFF -DREZIDA_BUILD_BENCH=ON -DREZIDA_WERROR=ON "${compiler_cache[@]}"
cmake --build build/release -j "$jobs"
bash scripts/check-stack.sh build/release
bash scripts/check-install.sh build/release

bash scripts/fuzz.sh

REZIDA_JOBS=$jobs bash scripts/build-windows.sh
