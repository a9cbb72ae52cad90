# Compile options shared by every target of the project.
#
# Results of the math and of the curve evaluation are specified down to the
# order of floating-point operations, so contraction into fused multiply-adds
# and every fast-math shortcut stay off everywhere.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
if(REZIDA_WERROR)
  add_compile_options(-Werror)
endif()

# Only the exported C functions are visible in the shared library.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(REZIDA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# rezida_add_library(<subsystem> SOURCES ... DEPENDS ...)
# One static library per source folder; it links only the layers below it.
function(rezida_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(rezida_${name} STATIC ${ARG_SOURCES})
  target_include_directories(rezida_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # The sanitized Debug build, which the tests and the fuzz targets share,
  # compiles the libraries at -O1: unoptimised under the sanitizers, a fuzz
  # input took three times as long. Assertions stay on (Debug defines no
  # NDEBUG), frames stay walkable, and the tests' own sources stay at -O0.
  if(REZIDA_SANITIZE)
    target_compile_options(rezida_${name} PRIVATE $<$<CONFIG:Debug>:-O1>)
  endif()
  if(ARG_DEPENDS)
    target_link_libraries(rezida_${name} PUBLIC ${ARG_DEPENDS})
  endif()
  if(ARG_PRIVATE_DEPENDS)
    target_link_libraries(rezida_${name} PRIVATE ${ARG_PRIVATE_DEPENDS})
  endif()
endfunction()
