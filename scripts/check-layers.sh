#!/usr/bin/env bash
# Lists every #include in src/ that reaches a layer above (or beside) its
# own: a folder includes only itself and the layers below it
#   platform -> foundation -> object -> scene -> geometry, shading -> fileio
#   -> animation -> fileio/fbx7, fileio/fbx5_6 -> conversion -> api
# Exit status 1 when one is found.
cd "$(dirname "$0")/.." || exit 2
grep -rn '#include "' src --include='*.h' --include='*.cpp' | awk '
function layer(path) {
  if (path ~ /^platform\//) return "0 platform"
  if (path ~ /^foundation\//) return "1 foundation"
  if (path ~ /^object\//) return "2 object"
  if (path ~ /^scene\//) return "3 scene"
  if (path ~ /^geometry\//) return "4 geometry"
  if (path ~ /^shading\//) return "4 shading"
  if (path ~ /^fileio\/fbx7\//) return "7 fbx7"
  if (path ~ /^fileio\/fbx5_6\//) return "7 fbx5_6"
  if (path ~ /^fileio\//) return "5 fileio"
  if (path ~ /^animation\//) return "6 animation"
  if (path ~ /^conversion\//) return "8 conversion"
  if (path ~ /^api\//) return "9 api"
  return ""
}
{
  file = $0; sub(/:.*/, "", file)
  included = $0; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
  own = layer(substr(file, 5)); other = layer(included)
  if (own == "" || other == "") next
  split(own, o, " "); split(other, t, " ")
  if (t[1] + 0 > o[1] + 0 || (t[1] == o[1] && t[2] != o[2])) {
    print file ": " o[2] " includes " included " (" t[2] ")"; bad = 1
  }
}
END { exit bad }'
