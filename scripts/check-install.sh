#!/usr/bin/env bash
# check-install.sh <build folder>: installs that build of Rezida into
# <build folder>/install and builds the example program against the
# installed package twice, as another project would: through the CMake
# package (examples/consumer, find_package(Rezida)) and through pkg-config
# (rezida.pc). Both programs must load the example model and its animation.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check-install.sh <build folder>}
prefix=$PWD/$build/install
consumer=$build/consumer
data=examples/data

rm -rf "$prefix" "$consumer"
cmake --install "$build" --prefix "$prefix"

cmake -S examples/consumer -B "$consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror"
cmake --build "$consumer"
"$consumer/model_info" "$data/crate.fbx" "$data/crate_walk.fbx" >/dev/null

pc=$(dirname "$(find "$prefix" -name rezida.pc)")
export PKG_CONFIG_PATH=$pc
libdir=$(pkg-config --variable=libdir rezida)
# shellcheck disable=SC2046 # the flags are separate words
cc -Wall -Wextra -Werror examples/model_info.c -o "$consumer/model_info_pkg_config" \
  $(pkg-config --cflags --libs rezida) -Wl,-rpath,"$libdir"
"$consumer/model_info_pkg_config" "$data/crate.fbx" "$data/crate_walk.fbx" >/dev/null
echo "the installed package builds and runs the example"
