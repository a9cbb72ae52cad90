#!/usr/bin/env bash
# Cross-builds Rezida for Windows x64 with mingw-w64 (build/windows/rezida.dll
# with its version resource, stripped, its debug information in
# build/windows/rezida.dll.debug, and its import libraries rezida.dll.a and,
# for MSVC, rezida.lib), installs it into build/windows/install, checks what
# is installed (check-windows-dll.sh), builds a caller against the installed
# package as an MSVC project (check-msvc-package.sh) and runs it and every
# test program under wine through ctest. Run scripts/setup-deps.sh first.
# Warnings are errors; compiler output is cached with ccache.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/compiler-cache.sh
jobs=${REZIDA_JOBS:-$(nproc 2>/dev/null || echo 2)}

source scripts/windows-deps.sh

# The library as it ships: optimised, and without assertions (NDEBUG), whose
# failure would end the host program. Every test runs against this same
# build of the library, those of the twelve functions through rezida.dll;
# only the tests' own sources compile at -O1, which builds them in about
# three quarters of the time -O2 takes. The sanitized build (Debug) checks
# the assertions.
cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DREZIDA_TEST_COMPILE_OPTIONS=-O1 \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DREZIDA_DEPS_PREFIX="$windows_deps" -DCMAKE_PREFIX_PATH="$windows_deps" \
  -DREZIDA_WERROR=ON "${compiler_cache[@]}"
cmake --build build/windows -j "$jobs"

# What a Windows programmer takes: the install, checked as it lies there.
rm -rf build/windows/install
cmake --install build/windows --prefix "$PWD/build/windows/install" >/dev/null
bash scripts/check-windows-dll.sh build/windows/install/bin/rezida.dll build/windows/install/lib
bash scripts/check-windows-stack.sh build/windows

# A fresh, headless wine prefix for this run. A crashing program must not
# start the debugger (which could let it exit 0), and nothing asks for the
# .NET or HTML runtimes.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/rezida-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" DISPLAY=
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
wineboot -i >/dev/null 2>&1
bash scripts/check-msvc-package.sh "$PWD/build/windows/install" build/windows/msvc-package
ctest --test-dir build/windows --output-on-failure -j "$jobs"
