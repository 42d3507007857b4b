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
if(TERNION_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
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

function(ternion_defaults target)
  target_compile_options(${target} PRIVATE ${TERNION_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/runtime)
endfunction()
