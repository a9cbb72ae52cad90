#!/usr/bin/env bash
# check-msvc-package.sh <install prefix> <build folder>: builds the caller of
# tests/api/msvc/ against the installed Windows package as a project built
# with MSVC would be (tests/api/msvc/consumer): CMake drives clang-cl and
# lld-link for a Windows target, and find_package(Rezida) must hand them
# rezida.lib, not the GNU import library rezida.dll.a. The program then runs
# under wine (in the caller's WINEPREFIX) with the installed rezida.dll.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:?usage: check-msvc-package.sh <install prefix> <build folder>}
build=${2:?usage: check-msvc-package.sh <install prefix> <build folder>}
# clang-cl and the LLVM tools of the installed clang.
llvm=$(dirname "$(readlink -f "$(command -v clang)")")

rm -rf "$build"
# The caller has no C runtime, so CMake neither links its test program nor
# adds the Windows SDK's default libraries, which are not here.
cmake -S tests/api/msvc/consumer -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=AMD64 \
  -DCMAKE_C_COMPILER="$llvm/clang-cl" -DCMAKE_LINKER="$llvm/lld-link" \
  -DCMAKE_AR="$llvm/llvm-lib" -DCMAKE_RC_COMPILER="$llvm/llvm-rc" -DCMAKE_MT="$llvm/llvm-mt" \
  -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY -DCMAKE_C_STANDARD_LIBRARIES= \
  -DCMAKE_PREFIX_PATH="$prefix" -DREZIDA_EXAMPLE_DATA="$PWD/examples/data" >/dev/null
cmake --build "$build" >/dev/null

linked=$(cat "$build/import_library.txt")
if [ "$linked" != "$prefix/lib/rezida.lib" ]; then
  echo "the package hands an MSVC project $linked, not $prefix/lib/rezida.lib" >&2
  exit 1
fi
WINEPATH="$prefix/bin" wine "$build/msvc_caller.exe" ||
  { echo "the MSVC project's caller failed with exit status $?" >&2; exit 1; }
echo "an MSVC project links rezida.lib from the installed package and runs"
