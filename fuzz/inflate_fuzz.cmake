# The whole-array inflater's fuzz target, against zlib. Under REZIDA_FUZZ it
# links libFuzzer; either way ctest writes its seeds (zlib's streams and
# handmade ones) and replays them with every committed reproducer of
# tests/data/fuzz-regressions/inflate/.
add_executable(inflate_fuzz ${CMAKE_CURRENT_LIST_DIR}/inflate_fuzz.cpp)
target_link_libraries(inflate_fuzz PRIVATE rezida_fileio ZLIB::ZLIB)
add_executable(inflate_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/inflate_seeds.cpp)
target_include_directories(inflate_fuzz_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests/fileio)
target_link_libraries(inflate_fuzz_seeds PRIVATE ZLIB::ZLIB)
if(REZIDA_FUZZ)
  target_compile_options(inflate_fuzz PRIVATE ${REZIDA_FUZZ_TARGET})
  target_link_options(inflate_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(inflate_fuzz_seeds PRIVATE -fsanitize=fuzzer-no-link)
endif()
rezida_fuzz_replayer(inflate_fuzz)
if(REZIDA_BUILD_TESTS)
  set(inflate_seeds ${CMAKE_CURRENT_BINARY_DIR}/inflate_seeds)
  add_test(NAME inflate_fuzz_seeds COMMAND inflate_fuzz_seeds ${inflate_seeds})
  set_tests_properties(inflate_fuzz_seeds PROPERTIES FIXTURES_SETUP inflate_seeds)
  add_test(NAME inflate_fuzz_replay
           COMMAND ${inflate_fuzz_replayer} ${inflate_seeds}
                   ${PROJECT_SOURCE_DIR}/tests/data/fuzz-regressions/inflate)
  set_tests_properties(inflate_fuzz_replay PROPERTIES FIXTURES_REQUIRED inflate_seeds)
endif()
