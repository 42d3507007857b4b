# Run by ctest (see ternion_gtest_suites): lists the program's tests and adds one test per
# suite. A program that cannot list its tests becomes one failing test, never none.
execute_process(COMMAND "${program}" --gtest_list_tests WORKING_DIRECTORY "${workdir}" RESULT_VARIABLE result
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
get_filename_component(name "${program}" NAME)
if(NOT result EQUAL 0)
  add_test("${name}.ListsItsTests" "${CMAKE_COMMAND}" -E echo "${program} --gtest_list_tests failed: ${result} ${errors}")
  set_tests_properties("${name}.ListsItsTests" PROPERTIES WILL_FAIL FALSE FAIL_REGULAR_EXPRESSION "failed")
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suites start in the first column ("Suite." or "Prefix/Suite.", maybe with a type comment).
  if(line MATCHES "^([^ #][^ ]*\\.)")
    set(suite "${CMAKE_MATCH_1}*")
    add_test("${suite}" "${program}" "--gtest_filter=${suite}")
    set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${workdir}" ${properties})
  endif()
endforeach()
