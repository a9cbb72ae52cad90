# The fuzz target of the FBX 6 reader: a file imported into a scene. Under
# REZIDA_FUZZ it links libFuzzer; either way ctest writes its seeds (small
# files made with the codec's writer) and replays them with the FBX 6 files
# of tests/data and every committed reproducer of
# tests/data/fuzz-regressions/import_v6/.
set(REZIDA_IMPORT_V6_FUZZ_TESTS ${PROJECT_SOURCE_DIR}/tests/fileio)
add_executable(import_v6_fuzz ${CMAKE_CURRENT_LIST_DIR}/import_v6_fuzz.cpp)
target_include_directories(import_v6_fuzz PRIVATE ${REZIDA_IMPORT_V6_FUZZ_TESTS})
target_link_libraries(import_v6_fuzz PRIVATE rezida_fbx5_6 rezida_fbx7 rezida_geometry
                      rezida_shading)
add_executable(import_v6_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/import_v6_seeds.cpp)
target_include_directories(import_v6_fuzz_seeds PRIVATE ${REZIDA_IMPORT_V6_FUZZ_TESTS}/fbx5_6
                           ${REZIDA_IMPORT_V6_FUZZ_TESTS}/fbx7)
target_link_libraries(import_v6_fuzz_seeds PRIVATE rezida_fileio)
set(import_v6_seeds ${CMAKE_CURRENT_BINARY_DIR}/import_v6_seeds)
file(GLOB import_v6_real_files ${PROJECT_SOURCE_DIR}/tests/data/ok/*_6[0-9][0-9][0-9]_*.fbx
     ${PROJECT_SOURCE_DIR}/tests/data/errors/*_6[0-9][0-9][0-9]_*.fbx)
set(import_v6_replayed ${import_v6_seeds} ${import_v6_real_files}
    ${PROJECT_SOURCE_DIR}/tests/data/fuzz-regressions/import_v6)
if(REZIDA_FUZZ)
  target_compile_options(rezida_fbx5_6 PRIVATE -fsanitize=fuzzer-no-link)
  target_compile_options(import_v6_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(import_v6_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(import_v6_fuzz_seeds PRIVATE -fsanitize=fuzzer-no-link)
endif()
rezida_fuzz_replayer(import_v6_fuzz)
set(import_v6_replay ${import_v6_fuzz_replayer} ${import_v6_replayed})
if(REZIDA_BUILD_TESTS)
  add_test(NAME import_v6_fuzz_seeds COMMAND import_v6_fuzz_seeds ${import_v6_seeds})
  set_tests_properties(import_v6_fuzz_seeds PROPERTIES FIXTURES_SETUP import_v6_seeds)
  add_test(NAME import_v6_fuzz_replay COMMAND ${import_v6_replay})
  set_tests_properties(import_v6_fuzz_replay PROPERTIES FIXTURES_REQUIRED import_v6_seeds)
endif()
