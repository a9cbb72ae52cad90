# The fuzz targets of the FBX 5 and FBX 6 readers: a file imported into a
# scene. Under REZIDA_FUZZ they link libFuzzer; either way ctest writes
# their seeds (small files made with the codec's writer) and replays them
# with the files of that major version of tests/data (hostile ones
# included) and every committed
# reproducer of tests/data/fuzz-regressions/import_v<major>/.
set(REZIDA_IMPORT_OLDER_FUZZ_TESTS ${PROJECT_SOURCE_DIR}/tests/fileio)
if(REZIDA_FUZZ)
  target_compile_options(rezida_fbx5_6 PRIVATE ${REZIDA_FUZZ_COVERAGE})
endif()

# rezida_older_import_fuzz(<major>): import_v<major>_fuzz from
# import_v<major>_fuzz.cpp, its seeds from import_v<major>_seeds.cpp.
function(rezida_older_import_fuzz major)
  set(name import_v${major})
  add_executable(${name}_fuzz ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp)
  target_include_directories(${name}_fuzz PRIVATE ${REZIDA_IMPORT_OLDER_FUZZ_TESTS})
  target_link_libraries(${name}_fuzz PRIVATE rezida_fbx5_6 rezida_fbx7 rezida_geometry
                        rezida_shading)
  add_executable(${name}_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/${name}_seeds.cpp)
  target_include_directories(${name}_fuzz_seeds PRIVATE ${REZIDA_IMPORT_OLDER_FUZZ_TESTS}/fbx5_6
                             ${REZIDA_IMPORT_OLDER_FUZZ_TESTS}/fbx7 ${PROJECT_SOURCE_DIR}/tests/api)
  target_link_libraries(${name}_fuzz_seeds PRIVATE rezida_fileio)
  file(GLOB real_files ${PROJECT_SOURCE_DIR}/tests/data/ok/*_${major}[0-9][0-9][0-9]_*.fbx
       ${PROJECT_SOURCE_DIR}/tests/data/errors/*_${major}[0-9][0-9][0-9]_*.fbx
       ${PROJECT_SOURCE_DIR}/tests/data/hostile/*_${major}[0-9][0-9][0-9]_*.fbx)
  rezida_fuzz_seeded(${name} ${real_files}
                     ${PROJECT_SOURCE_DIR}/tests/data/fuzz-regressions/${name})
endfunction()

rezida_older_import_fuzz(5)
rezida_older_import_fuzz(6)
