# Compiler settings shared by every target of the project (not by third-party code).

set(TERNION_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Wunused -Woverloaded-virtual -Wconversion
    -Wformat=2 -Wimplicit-fallthrough -Werror)

set(TERNION_SAN_FLAGS "")
if(TERNION_TSAN)
  set(TERNION_SAN_FLAGS -fsanitize=thread)
elseif(TERNION_SANITIZE)
  # Objects cross the host boundary in both directions without C++ type information
  # (a host may be written in C), so the dynamic-type check cannot apply.
  set(TERNION_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
endif()
if(TERNION_SAN_FLAGS)
  add_compile_options(${TERNION_SAN_FLAGS})
  add_link_options(${TERNION_SAN_FLAGS})
endif()
# The fuzzers are guided by the coverage of the code they feed, not only their own.
# Checksums a mutated input would almost never match are not checked there either.
if(TERNION_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
endif()

# lld links the large sanitized test programs in less than half the time of ld.bfd.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TERNION_HAVE_LLD)
if(TERNION_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Hidden by default: the plug-in exports exactly one symbol.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# The entry-point table is matched to its typed slots at compile time; clang's
# default evaluation budget is too small for 421 names.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND TERNION_WARNINGS -fconstexpr-steps=50000000)
endif()

# Each layer is seen through an include root of its own: a folder of the build holding
# only links named as the includes spell them ("os/Gdi.h" finds runtime/os/Gdi.h), so a
# target sees the layers it links and an include of any other fails to compile.
# ternion_include_root(<name> <path>...) makes the interface target ternion_<name>_headers;
# each path (a folder or a file) is linked under its path below the top folder of the tree
# it lies in ("runtime/os" as "os", "src/graphics/DIBmp" as "graphics/DIBmp"), or under its
# name when it is a top folder itself ("host").
function(ternion_include_root name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  foreach(path ${ARGN})
    file(RELATIVE_PATH link ${PROJECT_SOURCE_DIR} ${path})
    string(FIND ${link} / slash)
    if(slash GREATER 0)
      math(EXPR slash "${slash} + 1")
      string(SUBSTRING ${link} ${slash} -1 link)
    endif()
    get_filename_component(parent ${root}/${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${path} ${root}/${link} SYMBOLIC)
  endforeach()
  if(NOT TARGET ternion_${name}_headers)
    add_library(ternion_${name}_headers INTERFACE)
    target_include_directories(ternion_${name}_headers INTERFACE ${root})
  endif()
endfunction()

# The OS layer's headers are the floor every room may stand on; linking the library
# itself stays explicit.
ternion_include_root(os ${PROJECT_SOURCE_DIR}/runtime/os)

# A target of several sources parses the standard library's common headers (a test program
# GoogleTest's too) once, as a precompiled header, instead of once per source. ccache
# caches such sources only with sloppiness pch_defines,time_macros: with ccache as the
# launcher the default is off.
set(pch_default ON)
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(pch_default OFF)
endif()
option(TERNION_PCH "Precompile common headers for targets of several sources" ${pch_default})
set(TERNION_PCH_HEADERS <algorithm> <array> <atomic> <cmath> <cstdint> <cstdlib> <cstring> <functional>
    <map> <memory> <mutex> <optional> <string> <string_view> <vector>)
set(TERNION_PCH_MIN_SOURCES 3)

function(ternion_precompile target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(NOT TERNION_PCH OR count LESS TERNION_PCH_MIN_SOURCES)
    return()
  endif()
  set(headers ${TERNION_PCH_HEADERS})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" AND CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/tests(/|$)")
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Warnings for every target of the project; a target defined in a folder runtime/<name>/
# publishes that folder as "<name>/...", on top of the OS layer's headers.
function(ternion_defaults target)
  target_compile_options(${target} PRIVATE ${TERNION_WARNINGS})
  # The fuzz build's test programs are built for clang's warnings, which its front end gives
  # alike at any optimisation; only the code the fuzz targets run needs their speed.
  if(TERNION_FUZZ AND CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/tests(/|$)")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  ternion_precompile(${target})
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/runtime/([^/]+)$")
    set(layer ${CMAKE_MATCH_1})
    get_target_property(type ${target} TYPE)
    if(NOT layer STREQUAL "os" AND type MATCHES "LIBRARY$")
      ternion_include_root(${layer} ${CMAKE_CURRENT_SOURCE_DIR})
      target_link_libraries(ternion_${layer}_headers INTERFACE ternion_os_headers)
      target_link_libraries(${target} PUBLIC ternion_${layer}_headers)
    endif()
  endif()
endfunction()
