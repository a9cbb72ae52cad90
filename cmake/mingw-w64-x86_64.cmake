# Cross-builds the library for 64-bit Windows with the mingw-w64 toolchain
# (its POSIX-threads variant, whose C++ runtime has std::thread and friends).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(REZIDA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${REZIDA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${REZIDA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${REZIDA_MINGW_TRIPLE}-windres)

# Libraries and headers come from the toolchain's own root and from the
# folder where the cross-built dependencies are installed (REZIDA_DEPS_PREFIX),
# never from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${REZIDA_MINGW_TRIPLE} ${REZIDA_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test programs run under wine.
find_program(REZIDA_WINE wine)
if(REZIDA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${REZIDA_WINE})
endif()

# The C and C++ runtimes and the threads library go into every program and
# into the DLL, which then needs nothing but the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES REZIDA_DEPS_PREFIX)
