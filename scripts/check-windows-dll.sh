#!/usr/bin/env bash
# Checks a cross-built rezida.dll: it exports exactly the twelve functions
# under their plain names, and imports nothing but the system's own DLLs (the
# C and C++ runtimes, zlib and libxml2 are inside it).
set -euo pipefail
dll=${1:-build/windows/rezida.dll}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

expected="rezidaFinalize rezidaGetAnimationEndFrame rezidaGetAnimationStartFrame
rezidaGetBoneMatrix rezidaGetMaterial rezidaGetMaterialCount rezidaGetMaterialId
rezidaGetMesh rezidaGetMeshCount rezidaGetMeshMatrix rezidaInitialize rezidaLoadAnimation"
expected=$(tr ' ' '\n' <<<"$expected" | sort)

dump=$("$objdump" -p "$dll")
# The export table lists "[ordinal] name" lines after "[Ordinal/Name Pointer] Table".
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
  sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*\([^[:space:]]*\).*/\1/p' | sort)
if [ "$exports" != "$expected" ]; then
  echo "rezida.dll exports other names than the twelve functions:" >&2
  diff <(echo "$expected") <(echo "$exports") >&2 || true
  exit 1
fi

# Only the system's DLLs: the kernel, the user-mode base services, the C
# runtime every Windows carries, COM and the cryptography primitives.
allowed='^(kernel32|advapi32|msvcrt|ole32|shell32|bcrypt|user32|ntdll)\.dll$'
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)
bad=$(grep -Ev "$allowed" <<<"$imports" || true)
if [ -n "$bad" ]; then
  echo "rezida.dll imports DLLs that are not the system's:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "rezida.dll: exports the twelve functions; imports only $(echo $imports)"
