#!/usr/bin/env bash
# Checks the stack frames of the Windows build, which GCC measures with
# -fstack-usage: hosts load files on worker threads with small stacks, so no
# function of src/platform/windows/ may take more than 8 KiB, no function of
# the library more than 16 KiB, nor any a frame whose size is not known at
# compile time (see check-stack.sh). Prints the largest frames; exit status 1
# when a frame breaks the rule.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
bash scripts/check-stack.sh "$build" 8192 platform/windows
bash scripts/check-stack.sh "$build" 16384
