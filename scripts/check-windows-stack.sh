#!/usr/bin/env bash
# Checks the stack frames of the Windows platform sources, which the Windows
# build measures with -fstack-usage: hosts load files on worker threads with
# small stacks, so no function of src/platform/windows/ may take more than
# 8 KiB, nor a frame whose size is not known at compile time. Prints the
# largest frame; exit status 1 when a frame breaks the rule.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
limit=8192

shopt -s nullglob
reports=("$build"/src/platform/CMakeFiles/rezida_platform.dir/windows/*.su)
if [ ${#reports[@]} -eq 0 ]; then
  echo "no stack reports under $build: the Windows build measures src/platform/windows" >&2
  exit 1
fi
# Each line: <file>:<line>:<column>:<function> TAB <bytes> TAB <static|dynamic[,bounded]>
cat "${reports[@]}" | awk -F'\t' -v limit="$limit" '
  { sub(/^.*\/src\/platform\//, "src/platform/", $1) }
  $2 + 0 > largest { largest = $2 + 0; where = $1 }
  $2 + 0 > limit || $3 == "dynamic" {
    print "stack frame over " limit " bytes or unbounded: " $1 " " $2 " " $3 > "/dev/stderr"
    bad = 1
  }
  END {
    print "largest stack frame in src/platform/windows: " largest " bytes (" where ")"
    exit bad
  }'
