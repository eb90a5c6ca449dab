# Run after a test program is built: registers one CTest test per batch of
# GoogleTest suites (all their cases in one process), so thousands of cases
# cost a few dozen sanitized start-ups instead of one each.
#   -D TEST_EXECUTABLE=… -D CTEST_FILE=… -D TEST_PREFIX=… -D TEST_TIMEOUT=… -D TEST_LABEL=…
#   -D SOLO_FILE=… (a file listing the suites that run alone, one process each)
#   -D ENV_FILE=… (a file holding the NAME=value list every test of the program runs with)
cmake_policy(SET CMP0057 NEW)
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
    # Suite lines start in the first column and end in "." (a typed or
    # parameterised suite may add a "  # …" comment); case lines are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
endforeach()
# A sanitized start-up of the game program costs about a second, more than
# most suites take to run, so the suites go in batches of up to BATCH per
# process. A batch is named by its suites, so `ctest -R Suite` still finds one.
set(BATCH 16)
set(solo "")
if(DEFINED SOLO_FILE AND EXISTS "${SOLO_FILE}")
    file(READ "${SOLO_FILE}" solo)
endif()
set(environment "")
if(DEFINED ENV_FILE AND EXISTS "${ENV_FILE}")
    file(READ "${ENV_FILE}" environment)
endif()
set(extra "")
if(NOT environment STREQUAL "")
    set(extra " ENVIRONMENT [==[${environment}]==]")
endif()
set(batched "")
set(script "")
foreach(suite IN LISTS suites)
    # A typed suite lists as Name/0: the solo list names it without the suffix.
    string(REGEX REPLACE "/.*$" "" base "${suite}")
    if(base IN_LIST solo)
        string(APPEND script
            "add_test([==[${TEST_PREFIX}${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${TEST_PREFIX}${suite}]==] PROPERTIES TIMEOUT ${TEST_TIMEOUT} LABELS ${TEST_LABEL}${extra})\n")
    else()
        list(APPEND batched "${suite}")
    endif()
endforeach()
set(suites ${batched})
list(LENGTH suites count)
set(start 0)
while(start LESS count)
    math(EXPR stop "${start} + ${BATCH} - 1")
    if(stop GREATER_EQUAL count)
        math(EXPR stop "${count} - 1")
    endif()
    set(names "")
    set(filter "")
    foreach(i RANGE ${start} ${stop})
        list(GET suites ${i} suite)
        list(APPEND names "${suite}")
        list(APPEND filter "${suite}.*")
    endforeach()
    list(JOIN names "," name)
    list(JOIN filter ":" filter)
    string(APPEND script
        "add_test([==[${TEST_PREFIX}${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${TEST_PREFIX}${name}]==] PROPERTIES TIMEOUT ${TEST_TIMEOUT} LABELS ${TEST_LABEL}${extra})\n")
    math(EXPR start "${stop} + 1")
endwhile()
file(WRITE "${CTEST_FILE}" "${script}")
