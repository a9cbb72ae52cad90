#!/usr/bin/env bash
# check-windows-dll.sh [rezida.dll [folder of the import libraries [debug file]]]
# Checks a cross-built rezida.dll as it ships: it exports exactly the twelve
# functions under their plain names; it imports nothing but the system's own
# DLLs (the C and C++ runtimes, zlib and libxml2 are inside it), and not the C
# runtime's assertion handler, which would end the host program on a failed
# assertion (the shipped build is the optimised one, without assertions);
# it is stripped (no COFF symbols, no debug sections), and its debug file
# (rezida.dll.debug in the build) is the one its .gnu_debuglink names, with
# the same checksum, and holds each exported function at the address the DLL
# exports it from; its import libraries, rezida.dll.a for GNU toolchains and
# rezida.lib for MSVC, import exactly the twelve functions from rezida.dll,
# rezida.lib in the short import format; and it carries a version resource
# that names the product and the project's version.
set -euo pipefail
cd "$(dirname "$0")/.."
dll=${1:-build/windows/rezida.dll}
libraries=${2:-$(dirname "$dll")}
debug_file=${3:-build/windows/rezida.dll.debug}
triple=x86_64-w64-mingw32
objdump=${OBJDUMP:-$triple-objdump}
objcopy=${OBJCOPY:-$triple-objcopy}
nm=${NM:-$triple-nm}
windres=${WINDRES:-$triple-windres}
readobj=${READOBJ:-llvm-readobj}

expected="rezidaFinalize rezidaGetAnimationEndFrame rezidaGetAnimationStartFrame
rezidaGetBoneMatrix rezidaGetMaterial rezidaGetMaterialCount rezidaGetMaterialId
rezidaGetMesh rezidaGetMeshCount rezidaGetMeshMatrix rezidaInitialize rezidaLoadAnimation"
expected=$(tr ' ' '\n' <<<"$expected" | sort)

fail() {
  echo "$dll: $1" >&2
  [ $# -lt 2 ] || echo "$2" >&2
  exit 1
}

dump=$("$objdump" -p "$dll")
# The export table lists "[ordinal] name" lines after "[Ordinal/Name Pointer] Table".
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
  sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*\([^[:space:]]*\).*/\1/p' | sort)
if [ "$exports" != "$expected" ]; then
  fail "exports other names than the twelve functions:" \
    "$(diff <(echo "$expected") <(echo "$exports") || true)"
fi

# Only the system's DLLs: the kernel, the user-mode base services, the C
# runtime every Windows carries, COM and the cryptography primitives.
allowed='^(kernel32|advapi32|msvcrt|ole32|shell32|bcrypt|user32|ntdll)\.dll$'
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)
bad=$(grep -Ev "$allowed" <<<"$imports" || true)
[ -z "$bad" ] || fail "imports DLLs that are not the system's:" "$bad"

# The imported functions are listed as "vma  hint  name" lines under each
# "DLL Name:" line.
functions=$(sed -n '/DLL Name:/,/^$/p' <<<"$dump" |
  sed -En 's/^[[:space:]]*[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+([^[:space:]]+)$/\1/p')
[ -n "$functions" ] || fail "no imported functions found in the dump"
asserts=$(grep -E '^_w?assert$' <<<"$functions" || true)
[ -z "$asserts" ] || fail "imports the C runtime's assertion handler (a build with assertions):" \
  "$asserts"

# Stripped: neither a COFF symbol table nor DWARF sections.
symbols=$("$readobj" --file-headers "$dll" | sed -n 's/^ *SymbolCount: //p')
[ "$symbols" = 0 ] || fail "is not stripped: its COFF symbol table has ${symbols:-unreadable} entries"
debug_sections=$("$objdump" -h "$dll" | awk '$2 ~ /^\.debug/ { print $2 }')
[ -z "$debug_sections" ] || fail "is not stripped: it has debug sections" "$debug_sections"

# The debug file: named by the DLL's .gnu_debuglink (the file name, a zero,
# padding to four bytes, then the CRC-32 of the file, little-endian) ...
[ -f "$debug_file" ] || fail "has no debug file $debug_file"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
link=$scratch/debuglink
"$objcopy" --dump-section .gnu_debuglink="$link" "$dll" "$scratch/copy.dll" 2>/dev/null ||
  fail "has no .gnu_debuglink section naming its debug file"
problem=$(python3 - "$link" "$debug_file" <<'PYTHON'
import os, struct, sys, zlib
link = open(sys.argv[1], "rb").read()
name = link.split(b"\0", 1)[0].decode()
want = os.path.basename(sys.argv[2])
if name != want:
    print(f"its .gnu_debuglink names {name!r}, not {want}")
elif len(link) < 4 or struct.unpack("<I", link[-4:])[0] != zlib.crc32(open(sys.argv[2], "rb").read()):
    print(f"its .gnu_debuglink checksum is not that of {sys.argv[2]}")
PYTHON
)
[ -z "$problem" ] || fail "$problem"
# ... and holding the DLL's own code: every export's address (image base plus
# the export table's address) is that of the function's symbol in the file.
image_base=$(sed -n 's/^ImageBase[[:space:]]*//p' <<<"$dump")
export_addresses=$(sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] +base\[ *[0-9]*\] *\([0-9a-f]*\) Export RVA$/\1 \2/p' <<<"$dump")
export_names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
  sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*\([^[:space:]]*\).*/\1 \2/p')
debug_symbols=$("$nm" "$debug_file")
while read -r index name; do
  rva=$(awk -v i="$index" '$1 == i { print $2 }' <<<"$export_addresses")
  [ -n "$rva" ] || fail "has no address for the export $name"
  address=$(printf '%016x' $((0x$image_base + 0x$rva)))
  grep -q "^$address T $name\$" <<<"$debug_symbols" ||
    fail "$debug_file does not hold $name at $address: it is not this DLL's debug file"
done <<<"$export_names"

# Each import library imports the twelve functions from rezida.dll, and
# nothing else.
for library in rezida.dll.a rezida.lib; do
  path=$libraries/$library
  [ -f "$path" ] || fail "no $library in $libraries"
  names=$("$nm" "$path" | sed -n 's/^[0-9a-f]* I __imp_\(.*\)$/\1/p' | sort)
  [ "$names" = "$expected" ] || fail "$library imports other names than the twelve functions:" \
    "$(diff <(echo "$expected") <(echo "$names") || true)"
  grep -aq 'rezida\.dll' "$path" || fail "$library does not name rezida.dll"
done
# rezida.lib in the short import format: one import member per function,
# which an MSVC-compatible linker can delay-load.
short=$("$readobj" "$libraries/rezida.lib" |
  awk '/^File: / { member = $2 } /^Format: / { format = $2 }
       /^Symbol: __imp_/ && member == "rezida.dll" && format == "COFF-import-file" {
         sub(/^__imp_/, "", $2); print $2 }' | sort)
[ "$short" = "$expected" ] || fail "rezida.lib does not hold the twelve in the short import format:" \
  "$(diff <(echo "$expected") <(echo "$short") || true)"

# The version resource, read back from the DLL: the product's name and the
# project's version, as text and as the four numbers Windows compares.
version=$(sed -n 's/^project(Rezida VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
numbers="${version//./, }, 0"
resource=$("$windres" -i "$dll" -O rc 2>/dev/null) || fail "has no resources"
for line in "FILEVERSION $numbers" "PRODUCTVERSION $numbers" \
            'VALUE "ProductName", "Rezida"' "VALUE \"FileVersion\", \"$version\"" \
            "VALUE \"ProductVersion\", \"$version\"" 'VALUE "OriginalFilename", "rezida.dll"'; do
  grep -qF "$line" <<<"$resource" || fail "the version resource lacks $line:" "$resource"
done

echo "rezida.dll: exports the twelve functions; imports only $(echo $imports), without" \
  "assertions; stripped, its debug file $debug_file; rezida.dll.a and rezida.lib (short" \
  "format) import the twelve; version $version"
