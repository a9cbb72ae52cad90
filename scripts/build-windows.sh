#!/usr/bin/env bash
# Cross-builds Rezida for Windows x64 with mingw-w64 (build/windows/rezida.dll
# and its import library rezida.dll.a), checks what the DLL exports and
# imports, and runs every test program under wine through ctest. Run
# scripts/setup-deps.sh first. Warnings are errors; compiler output is cached
# with ccache.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/compiler-cache.sh
jobs=${REZIDA_JOBS:-$(nproc 2>/dev/null || echo 2)}

source scripts/windows-deps.sh

# -O1 without NDEBUG: assertions stay on, as in the sanitized build, and the
# tests compile in reasonable time.
cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE=-O1 -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DREZIDA_DEPS_PREFIX="$windows_deps" -DCMAKE_PREFIX_PATH="$windows_deps" \
  -DREZIDA_WERROR=ON "${compiler_cache[@]}"
cmake --build build/windows -j "$jobs"

bash scripts/check-windows-dll.sh build/windows/rezida.dll
bash scripts/check-windows-stack.sh build/windows

# A fresh, headless wine prefix for this run. A crashing program must not
# start the debugger (which could let it exit 0), and nothing asks for the
# .NET or HTML runtimes.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/rezida-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" DISPLAY=
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
wineboot -i >/dev/null 2>&1
ctest --test-dir build/windows --output-on-failure -j "$jobs"
