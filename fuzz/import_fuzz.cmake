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
  # Coverage where the input steers: the readers (with the codec and the
  # importer of rezida_fileio) and the animation curves they parse. The
  # object, scene, geometry and shading layers under them are left out:
  # making a scene, its cameras and its objects' properties goes alike for
  # every input, yet it held half of the edges an input reaches, and
  # libFuzzer's bookkeeping of them nearly halved the inputs run per
  # second, while a search without them reaches as much of those layers
  # in the same time (the readers' own edges tell the inputs apart).
  foreach(library rezida_fbx7 rezida_animation)
    target_compile_options(${library} PRIVATE ${REZIDA_FUZZ_COVERAGE})
  endforeach()
endif()
rezida_fuzz_seeded(import ${PROJECT_SOURCE_DIR}/tests/data/fuzz-regressions/import
                   ${PROJECT_SOURCE_DIR}/tests/data/hostile)
