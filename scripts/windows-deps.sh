#!/usr/bin/env bash
# Sourced by build-windows.sh: cross-builds for Windows x64 what Debian ships
# no mingw package of, from Debian's own sources, into $windows_deps (static
# libraries and headers): libxml2 with only what the library uses,
# libdeflate, and GoogleTest. A stamp per library names the source version
# it was built from, so a second run does nothing. Needs the toolchain file and the tools
# that setup-deps.sh installs.
windows_deps="${windows_deps:-$PWD/build/windows-deps}"
windows_toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"
mkdir -p "$windows_deps/src"

windows_deps_configure() {  # <source> <build> [cmake options...]
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" -DCMAKE_INSTALL_PREFIX="$windows_deps" \
    -DBUILD_SHARED_LIBS=OFF "${compiler_cache[@]}" "$@" >/dev/null
  cmake --build "$build" -j "${jobs:-2}" >/dev/null
  cmake --install "$build" >/dev/null
}

# libxml2 from Debian's source package (the source list is enabled for it).
xml_version=$(dpkg-query -W -f='${Version}' libxml2 2>/dev/null || echo unknown)
if [ "$(cat "$windows_deps/libxml2.stamp" 2>/dev/null)" != "$xml_version" ]; then
  if ! ls "$windows_deps"/src/libxml2-*/CMakeLists.txt >/dev/null 2>&1; then
    (cd "$windows_deps/src" && apt-get source -q libxml2 >/dev/null 2>&1)
  fi
  xml_source=$(ls -d "$windows_deps"/src/libxml2-*/ | head -n 1)
  # Native Win32 threads and none of the parts the library does not use.
  windows_deps_configure "$xml_source" "$windows_deps/build-libxml2" \
    -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ICONV=OFF \
    -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF \
    -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_MODULES=OFF \
    -DLIBXML2_WITH_ZLIB=OFF -DHAVE_PTHREAD_H=OFF -DCMAKE_C_FLAGS=-DLIBXML_STATIC
  echo "$xml_version" > "$windows_deps/libxml2.stamp"
fi

# libdeflate from Debian's source package: its own Makefile builds the
# static library with the cross compiler. For a mingw target it names the
# archive libdeflatestatic.lib; it is installed under the usual name.
deflate_version=$(dpkg-query -W -f='${Version}' libdeflate-dev 2>/dev/null || echo unknown)
if [ "$(cat "$windows_deps/libdeflate.stamp" 2>/dev/null)" != "$deflate_version" ]; then
  if ! ls "$windows_deps"/src/libdeflate-*/libdeflate.h >/dev/null 2>&1; then
    (cd "$windows_deps/src" && apt-get source -q libdeflate >/dev/null 2>&1)
  fi
  deflate_source=$(ls -d "$windows_deps"/src/libdeflate-*/ | head -n 1)
  make -C "$deflate_source" -j "${jobs:-2}" CC=x86_64-w64-mingw32-gcc-posix \
    AR=x86_64-w64-mingw32-ar libdeflatestatic.lib >/dev/null
  mkdir -p "$windows_deps/lib" "$windows_deps/include"
  cp "$deflate_source/libdeflatestatic.lib" "$windows_deps/lib/libdeflate.a"
  cp "$deflate_source/libdeflate.h" "$windows_deps/include/"
  echo "$deflate_version" > "$windows_deps/libdeflate.stamp"
fi

# GoogleTest from the sources of Debian's googletest package.
gtest_version=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo unknown)
if [ "$(cat "$windows_deps/googletest.stamp" 2>/dev/null)" != "$gtest_version" ]; then
  windows_deps_configure /usr/src/googletest "$windows_deps/build-googletest" \
    -Dgtest_disable_pthreads=OFF
  echo "$gtest_version" > "$windows_deps/googletest.stamp"
fi
