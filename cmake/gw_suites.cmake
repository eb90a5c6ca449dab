# Run after a test program is built: registers one CTest test per GoogleTest
# suite (all its cases in one process), so thousands of cases cost a few dozen
# sanitized start-ups instead of one each.
#   -D TEST_EXECUTABLE=… -D CTEST_FILE=… -D TEST_PREFIX=… -D TEST_TIMEOUT=… -D TEST_LABEL=…
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
    # Suite lines start in the first column and end in "." (a typed or
    # parameterised suite may add a "  # …" comment); case lines are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        string(APPEND script
            "add_test([==[${TEST_PREFIX}${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${TEST_PREFIX}${suite}]==] PROPERTIES TIMEOUT ${TEST_TIMEOUT} LABELS ${TEST_LABEL})\n")
    endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
