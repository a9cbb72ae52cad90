#!/usr/bin/env bash
# Checks the stack frames GCC measured (-fstack-usage) in a build: hosts
# load files on worker threads whose stacks may be 64 KiB, so no function of
# the library's sources may take more than LIMIT bytes (16 KiB unless given),
# nor a frame whose size is not known at compile time. FOLDER narrows the
# check to the sources under src/FOLDER. Prints the largest frame; exit
# status 1 when a frame breaks the rule or the build measured nothing.
#   check-stack.sh [BUILD [LIMIT [FOLDER]]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
limit=${2:-16384}
folder=${3:-}
where="src/${folder:+$folder/}"

reports=$(find "$build" -name '*.su' -size +0 2>/dev/null | sort)
if [ -z "$reports" ]; then
  echo "no stack reports under $build: a GCC build measures the library's frames" >&2
  exit 1
fi
# Each line: <file>:<line>:<column>:<function> TAB <bytes> TAB <static|dynamic[,bounded]>;
# the file is named as the compiler was given it (absolute, or relative to
# the build folder under the compiler cache). Functions of other headers
# (the standard library's templates) are left out.
# shellcheck disable=SC2086
cat $reports | awk -F'\t' -v limit="$limit" -v where="$where" '
  {
    if (!match($1, "(^|/)" where)) next
    $1 = substr($1, RSTART + (substr($1, RSTART, 1) == "/"))
    seen = 1
  }
  $2 + 0 > largest { largest = $2 + 0; at = $1 }
  $2 + 0 > limit || $3 == "dynamic" {
    print "stack frame over " limit " bytes or unbounded: " $1 " " $2 " " $3 > "/dev/stderr"
    bad = 1
  }
  END {
    if (!seen) {
      print "no stack report names a source of " where > "/dev/stderr"
      exit 1
    }
    print "largest stack frame in " where ": " largest " bytes (" at ")"
    exit bad
  }'
