# The fuzz target of the FBX 7 reader: a file imported into a scene. Under
# REZIDA_FUZZ it links libFuzzer; either way ctest writes its seeds (small
# files made with the codec's writer) and replays them with every committed
# reproducer of tests/data/fuzz-regressions/import/ and the small hostile
# files of tests/data/hostile/.
set(REZIDA_IMPORT_FUZZ_TESTS ${PROJECT_SOURCE_DIR}/tests/fileio)
add_executable(import_fuzz ${CMAKE_CURRENT_LIST_DIR}/import_fuzz.cpp)
target_include_directories(import_fuzz PRIVATE ${REZIDA_IMPORT_FUZZ_TESTS})
target_link_libraries(import_fuzz PRIVATE rezida_fbx7 rezida_fbx5_6 rezida_geometry
                      rezida_shading)
add_executable(import_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/import_seeds.cpp)
target_include_directories(import_fuzz_seeds PRIVATE ${REZIDA_IMPORT_FUZZ_TESTS}/fbx7
                           ${PROJECT_SOURCE_DIR}/tests/api)
target_link_libraries(import_fuzz_seeds PRIVATE rezida_fileio)
if(REZIDA_FUZZ)
  foreach(library rezida_fbx7 rezida_animation rezida_scene rezida_object rezida_shading
                  rezida_geometry)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
  # The object layer's comparisons are those of its property maps, trees and
  # arrays, made alike for every input: traced, they took a fifth of each
  # input's time and lead the search nowhere. Its edges still count.
  target_compile_options(rezida_object PRIVATE -fno-sanitize-coverage=trace-cmp)
  target_compile_options(import_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(import_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(import_fuzz_seeds PRIVATE -fsanitize=fuzzer-no-link)
endif()
rezida_fuzz_replayer(import_fuzz)
if(REZIDA_BUILD_TESTS)
  set(import_seeds ${CMAKE_CURRENT_BINARY_DIR}/import_seeds)
  add_test(NAME import_fuzz_seeds COMMAND import_fuzz_seeds ${import_seeds})
  set_tests_properties(import_fuzz_seeds PROPERTIES FIXTURES_SETUP import_seeds)
  add_test(NAME import_fuzz_replay
           COMMAND ${import_fuzz_replayer} ${import_seeds}
                   ${PROJECT_SOURCE_DIR}/tests/data/fuzz-regressions/import
                   ${PROJECT_SOURCE_DIR}/tests/data/hostile)
  set_tests_properties(import_fuzz_replay PROPERTIES FIXTURES_REQUIRED import_seeds)
endif()
