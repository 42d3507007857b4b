# The folder tree a host runs the plug-in from without installation: build/<variant>/bin
# holds the plug-in, the OS layer, the signal and font libraries, the fonts, and a
# registry file whose "Shared DLLs" names that folder.
set(TERNION_STAGE_DIR ${CMAKE_BINARY_DIR}/bin)

# The libraries the plug-in loads at run time are built along with it (the font
# library joins this list).
foreach(library ternion_signal ternion_fontlib)
  if(TARGET ${library})
    add_dependencies(ternion_plugin ${library})
  endif()
endforeach()

# A .reg text escapes backslashes and quotes.
string(REPLACE "\\" "\\\\" TERNION_STAGE_REG "${TERNION_STAGE_DIR}/")
string(REPLACE "\"" "\\\"" TERNION_STAGE_REG "${TERNION_STAGE_REG}")
include(TernionFonts)
configure_file(${CMAKE_CURRENT_LIST_DIR}/registry.reg.in ${TERNION_STAGE_DIR}/registry.reg @ONLY)
