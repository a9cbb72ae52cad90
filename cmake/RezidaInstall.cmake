# What `cmake --install` puts under the prefix: the public header, the shared
# library (on Windows rezida.dll in bin/, and in lib/ its import libraries:
# rezida.dll.a for GNU toolchains, rezida.lib for MSVC), a CMake package
# (`find_package(Rezida)`, then link `Rezida::rezida`) and a pkg-config file
# (`rezida.pc`). Only the shared library is installed: the static layer
# libraries below it stay inside the build.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(rezida_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Rezida)

target_include_directories(rezida INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS rezida EXPORT RezidaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/rezida.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32)
  install(FILES ${PROJECT_BINARY_DIR}/rezida.lib DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

install(EXPORT RezidaTargets NAMESPACE Rezida:: DESTINATION ${rezida_package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/RezidaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/RezidaConfig.cmake INSTALL_DESTINATION ${rezida_package_dir})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/RezidaConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/RezidaConfig.cmake
              ${PROJECT_BINARY_DIR}/RezidaConfigVersion.cmake
        DESTINATION ${rezida_package_dir})

# The prefix is found from where rezida.pc lies, so that the file stays right
# when `cmake --install --prefix` puts the package elsewhere than configured.
file(RELATIVE_PATH rezida_pc_up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" rezida_pc_up "${rezida_pc_up}")
set(rezida_pc_prefix "\${pcfiledir}/${rezida_pc_up}")
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(rezida_pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(rezida_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/rezida.pc.in ${PROJECT_BINARY_DIR}/rezida.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rezida.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
