# Sourced by the build scripts: when ccache is installed, compiler output is
# cached in CCACHE_DIR, or else under the user's cache folder, and
# `compiler_cache` holds the CMake options that route compilers through it.
# Paths are taken relative to the tree and the build folder is left out of
# what is hashed, so that clones in other folders and other build folders
# share the cache.
compiler_cache=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
  export CCACHE_BASEDIR=$PWD
  export CCACHE_NOHASHDIR=true
  compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
