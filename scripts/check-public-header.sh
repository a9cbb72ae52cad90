#!/usr/bin/env bash
# Compiles include/rezida.h as a caller built with MSVC would see it: clang
# for the MSVC target (no GCC extension, MSVC's record layouts, the DLL import
# side) in C89, C99 and C11 and in C++98, C++14 and C++20, pedantic, with
# warnings as errors. The header's layout checks are evaluated in each mode.
set -euo pipefail
cd "$(dirname "$0")/.."
clang=${CLANG:-clang}
modes=("c -std=c89" "c -std=c99" "c -std=c11" "c++ -std=c++98" "c++ -std=c++14" "c++ -std=c++20")
for mode in "${modes[@]}"; do
  read -r language standard <<<"$mode"
  if ! echo '#include "rezida.h"' |
      "$clang" --target=x86_64-pc-windows-msvc -fsyntax-only -x "$language" "$standard" \
        -pedantic-errors -Wall -Wextra -Werror -Iinclude -; then
    echo "include/rezida.h does not compile for an MSVC caller in $language $standard" >&2
    exit 1
  fi
done
echo "include/rezida.h compiles for an MSVC caller in C89, C99, C11, C++98, C++14 and C++20"
