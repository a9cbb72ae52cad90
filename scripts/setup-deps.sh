#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Rezida.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
          zlib1g-dev libxml2-dev python3 locales clang libclang-rt-dev ccache)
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
