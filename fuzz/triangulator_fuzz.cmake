# The polygon triangulator's fuzz target. Under REZIDA_FUZZ it links
# libFuzzer; either way ctest runs its generated series and replays every
# committed reproducer of tests/data/fuzz-regressions/triangulator/.
add_executable(triangulator_fuzz ${CMAKE_CURRENT_LIST_DIR}/triangulator_fuzz.cpp)
target_link_libraries(triangulator_fuzz PRIVATE rezida_conversion)
if(REZIDA_FUZZ)
  target_compile_options(rezida_conversion PRIVATE ${REZIDA_FUZZ_COVERAGE})
  target_compile_options(triangulator_fuzz PRIVATE ${REZIDA_FUZZ_TARGET})
  target_link_options(triangulator_fuzz PRIVATE -fsanitize=fuzzer)
endif()
rezida_fuzz_replayer(triangulator_fuzz)
if(REZIDA_BUILD_TESTS)
  file(GLOB triangulator_reproducers
       ${PROJECT_SOURCE_DIR}/tests/data/fuzz-regressions/triangulator/*)
  add_test(NAME triangulator_fuzz_replay
           COMMAND ${triangulator_fuzz_replayer} ${triangulator_reproducers})
endif()
