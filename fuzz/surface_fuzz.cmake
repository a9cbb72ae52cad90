# The surface conversions' fuzz target. Under REZIDA_FUZZ it links
# libFuzzer; either way ctest runs its generated series and replays every
# committed reproducer of tests/data/fuzz-regressions/surfaces/.
add_executable(surface_fuzz ${CMAKE_CURRENT_LIST_DIR}/surface_fuzz.cpp)
target_link_libraries(surface_fuzz PRIVATE rezida_conversion rezida_shading)
if(REZIDA_FUZZ)
  target_compile_options(surface_fuzz PRIVATE ${REZIDA_FUZZ_TARGET})
  target_link_options(surface_fuzz PRIVATE -fsanitize=fuzzer)
endif()
rezida_fuzz_replayer(surface_fuzz)
if(REZIDA_BUILD_TESTS)
  file(GLOB surface_reproducers ${PROJECT_SOURCE_DIR}/tests/data/fuzz-regressions/surfaces/*)
  add_test(NAME surface_fuzz_replay COMMAND ${surface_fuzz_replayer} ${surface_reproducers})
endif()
