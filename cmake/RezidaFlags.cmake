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

# Link-time optimisation of the optimised build. Most of a small file's
# import is calls between small functions of different folders (property
# look-ups, value kinds, memory hooks); optimised across them, the shared
# library imports a small file about a tenth faster. The libraries' objects
# keep ordinary code beside it, so that only the shared library and the
# benchmarks, which measure what it ships, pay for the whole-program pass;
# the tests, the fuzz targets and the tools link the ordinary code.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND NOT WIN32 AND NOT REZIDA_SANITIZE)
  set(rezida_lto_default ON)
else()
  set(rezida_lto_default OFF)
endif()
option(REZIDA_LTO "Optimise the shared library and the benchmarks at link time (GCC)"
       ${rezida_lto_default})

# rezida_lto_compile(<target>): objects that carry both forms.
function(rezida_lto_compile target)
  if(REZIDA_LTO)
    target_compile_options(${target} PRIVATE -flto=auto -ffat-lto-objects)
  endif()
endfunction()

# rezida_lto_link(<target>): this target takes the whole-program pass.
function(rezida_lto_link target)
  if(REZIDA_LTO)
    target_link_options(${target} PRIVATE -flto=auto)
  endif()
endfunction()

# rezida_link_without_lto(): every target made after it in this folder links
# the ordinary code.
macro(rezida_link_without_lto)
  if(REZIDA_LTO)
    add_link_options(-fno-lto)
  endif()
endmacro()

# GCC reports the stack frame of every library function (-fstack-usage):
# hosts load files on worker threads whose stacks may be 64 KiB, and
# scripts/check-stack.sh holds every frame of the libraries to 16 KiB.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT REZIDA_SANITIZE)
  set(REZIDA_STACK_USAGE ON)
else()
  set(REZIDA_STACK_USAGE OFF)
endif()

# rezida_stack_usage(<target>): its frames are reported where its code is
# made: by the compiler, or for a shared library optimised at link time by
# the link (one .su file per partition beside the library). Objects that
# carry both forms report nothing, and the compiler cache would refuse them.
function(rezida_stack_usage target)
  if(NOT REZIDA_STACK_USAGE)
    return()
  endif()
  get_target_property(kind ${target} TYPE)
  if(NOT REZIDA_LTO)
    target_compile_options(${target} PRIVATE -fstack-usage)
  elseif(kind STREQUAL "SHARED_LIBRARY")
    target_link_options(${target} PRIVATE -fstack-usage)
    # A link may make fewer partitions than the one before: the reports of
    # the others would outlive the code they describe.
    add_custom_command(TARGET ${target} PRE_LINK
                       COMMAND sh -c "rm -f '$<TARGET_FILE:${target}>'.ltrans*.su" VERBATIM)
  endif()
endfunction()

# rezida_add_library(<subsystem> SOURCES ... DEPENDS ...)
# One static library per source folder; it links only the layers below it.
function(rezida_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(rezida_${name} STATIC ${ARG_SOURCES})
  target_include_directories(rezida_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  rezida_lto_compile(rezida_${name})
  rezida_stack_usage(rezida_${name})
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
