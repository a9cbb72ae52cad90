# Passes when PROGRAM imports rezida.dll delay-loaded: the DLL is named in the
# delay-import table and not among the ordinary imports, which an import
# library in GNU's long format would silently leave it in.
#   cmake -DREADOBJ=<llvm-readobj> -DPROGRAM=<program.exe> -P delay_import_table.cmake
execute_process(COMMAND ${READOBJ} --coff-imports ${PROGRAM} RESULT_VARIABLE status
                OUTPUT_VARIABLE imports ERROR_VARIABLE errors)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "cannot read the imports of ${PROGRAM}: ${errors}")
endif()
# Top-level blocks start a line; the functions inside them are indented.
if(NOT imports MATCHES "(^|\n)DelayImport {\n +Name: rezida\\.dll\n")
  message(FATAL_ERROR "${PROGRAM} does not delay-load rezida.dll:\n${imports}")
endif()
if(imports MATCHES "(^|\n)Import {\n +Name: rezida\\.dll\n")
  message(FATAL_ERROR "${PROGRAM} imports rezida.dll at start:\n${imports}")
endif()
