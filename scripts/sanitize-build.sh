# Sourced by test.sh and fuzz.sh: configures build/sanitize, the one build
# with AddressSanitizer and UndefinedBehaviorSanitizer (Debug: assertions on;
# the libraries at -O1 so that the fuzz inputs and the tests run fast, the
# tests' own sources at -O0 so that they compile fast; warnings are errors).
# Under clang it also holds the libFuzzer targets, so that the tests and the
# fuzzing share one compile of the libraries; without clang the tests build
# with the default compiler and `sanitize_fuzz` stays empty. Needs
# compiler-cache.sh sourced first.
sanitize_build=build/sanitize
sanitize_fuzz=
if command -v clang++ >/dev/null; then
  sanitize_fuzz=yes
  CC=clang CXX=clang++ cmake -S . -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DREZIDA_SANITIZE=ON -DREZIDA_FUZZ=ON -DREZIDA_WERROR=ON "${compiler_cache[@]}"
else
  cmake -S . -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DREZIDA_SANITIZE=ON \
    -DREZIDA_WERROR=ON "${compiler_cache[@]}"
fi
