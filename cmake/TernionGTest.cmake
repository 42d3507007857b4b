# GoogleTest is built from Debian's source package, so the 64-bit and the 32-bit
# builds use the same code compiled for their own architecture.
set(TERNION_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)  # no test uses it
add_subdirectory(${TERNION_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# One CTest test per GoogleTest suite ("Suite.*") of a program whose tests need no process
# of their own: starting a sanitized process costs more than most tests take. The suites
# are listed when ctest runs, as gtest_discover_tests does in its PRE_TEST mode.
# ternion_gtest_suites(<target> [PROPERTIES <name> <value>...])
function(ternion_gtest_suites target)
  cmake_parse_arguments(arg "" "" "PROPERTIES" ${ARGN})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${script} CONTENT
"set(program \"$<TARGET_FILE:${target}>\")
set(workdir \"${CMAKE_CURRENT_BINARY_DIR}\")
set(properties \"${arg_PROPERTIES}\")
include(\"${TERNION_GTEST_SUITES_SCRIPT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
set(TERNION_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TernionGTestSuites.cmake)
