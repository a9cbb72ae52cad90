# The whole-array inflater's fuzz target, against zlib. Under REZIDA_FUZZ it
# links libFuzzer; either way ctest writes its seeds (zlib's streams and
# handmade ones) and replays them with every committed reproducer of
# tests/data/fuzz-regressions/inflate/.
add_executable(inflate_fuzz ${CMAKE_CURRENT_LIST_DIR}/inflate_fuzz.cpp)
target_link_libraries(inflate_fuzz PRIVATE rezida_fileio ZLIB::ZLIB)
add_executable(inflate_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/inflate_seeds.cpp)
target_include_directories(inflate_fuzz_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests/fileio)
target_link_libraries(inflate_fuzz_seeds PRIVATE ZLIB::ZLIB)
rezida_fuzz_seeded(inflate ${PROJECT_SOURCE_DIR}/tests/data/fuzz-regressions/inflate)
