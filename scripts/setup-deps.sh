#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Rezida.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
          zlib1g-dev libdeflate-dev libxml2-dev python3 locales clang libclang-rt-dev ccache)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
run_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -ne 0 ]; then
  run_root apt-get update -q
  run_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A locale whose decimal separator is a comma, so the tests can prove that
# number text does not follow the process locale. Best effort: the tests skip
# when it is absent.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  run_root localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null || true
fi

# The Windows cross-build (scripts/build-windows.sh): the mingw-w64 C++
# compiler in its POSIX-threads variant, zlib for mingw, wine to run the test
# programs, LLVM's MSVC-compatible linker and its tools (llvm-dlltool, which
# writes rezida.lib in MSVC's short import format, llvm-readobj, llvm-lib,
# llvm-rc, llvm-mt) for the callers built as MSVC builds them, and Debian's
# source list, from which libxml2's sources come (no mingw package of it
# exists).
cross=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine lld llvm dpkg-dev)
missing=()
for p in "${cross[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sources=/etc/apt/sources.list.d/rezida-deb-src.sources
need_update=
if [ ! -f "$sources" ] && [ ! -f "${sources%.sources}.list" ]; then
  # The machine's own package sources, as source lists: the same mirrors and
  # suites the binary packages come from.
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | run_root tee "$sources" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | sed 's/^deb /deb-src /' |
      run_root tee "${sources%.sources}.list" >/dev/null
  fi
  need_update=yes
fi
if [ -n "$need_update" ] || [ ${#missing[@]} -ne 0 ]; then
  run_root apt-get update -q
fi
if [ ${#missing[@]} -ne 0 ]; then
  run_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
