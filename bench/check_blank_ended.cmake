# Generates about 64 KB of source with a blank ending every line, checks it with
# quillet --check and expects one report of that rule on each line, in order, and no other.
# Inputs: GEN_SOURCE, QUILLET (programs), WORK_DIR (scratch directory).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

execute_process(COMMAND ${GEN_SOURCE} --bytes 65536 --seed 7 --blank-ends gen.cpp
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE counts)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gen_source failed (${status})")
endif()
message(STATUS "generated: ${counts}")
string(REGEX MATCH "lines=([0-9]+)" ignored "${counts}")
set(lines ${CMAKE_MATCH_1})

execute_process(COMMAND ${QUILLET} --check gen.cpp
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE reports
                ERROR_VARIABLE summary)
if(NOT status EQUAL 1)
    message(FATAL_ERROR "quillet --check exited with ${status}:\n${summary}")
endif()
if(NOT summary STREQUAL "quillet: ${lines} problems in 1 of 1 file\n")
    message(FATAL_ERROR "quillet --check summed up: ${summary}")
endif()
string(REGEX REPLACE "\n$" "" reports "${reports}")
string(REPLACE "\n" ";" reports "${reports}")
set(number 0)
foreach(report IN LISTS reports)
    math(EXPR number "${number} + 1")
    if(NOT report MATCHES "^gen\\.cpp:${number}:[0-9]+: error: checkExcessSpaces\\(\\): There is an redundant space character in the end of line\\.$")
        message(FATAL_ERROR "report ${number} of ${lines} is not that line's blank: ${report}")
    endif()
endforeach()
if(NOT number EQUAL lines)
    message(FATAL_ERROR "${number} reports for ${lines} lines")
endif()
message(STATUS "one report on each of the ${lines} lines")
file(REMOVE_RECURSE ${WORK_DIR})
