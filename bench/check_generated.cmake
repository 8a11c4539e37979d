# Generates about 64 KB of source, converts it with quillet and compares the destination's
# length with what the generator says the conversion adds.
# Inputs: GEN_SOURCE, QUILLET (programs), WORK_DIR (scratch directory).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

execute_process(COMMAND ${GEN_SOURCE} --bytes 65536 --seed 7 gen.cpp
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE counts)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gen_source failed (${status})")
endif()
message(STATUS "generated: ${counts}")
string(REGEX MATCH "bytes=([0-9]+)" ignored "${counts}")
set(source_bytes ${CMAKE_MATCH_1})
string(REGEX MATCH "expected_bytes=([0-9]+)" ignored "${counts}")
set(expected_bytes ${CMAKE_MATCH_1})
file(SIZE ${WORK_DIR}/gen.cpp actual_source_bytes)
if(NOT actual_source_bytes EQUAL source_bytes)
    message(FATAL_ERROR "gen.cpp holds ${actual_source_bytes} bytes, the generator said ${source_bytes}")
endif()

execute_process(COMMAND ${QUILLET} gen.cpp
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "quillet exited with ${status}:\n${output}${errors}")
endif()
if(NOT EXISTS ${WORK_DIR}/gen.c)
    message(FATAL_ERROR "quillet wrote no gen.c")
endif()
file(SIZE ${WORK_DIR}/gen.c dest_bytes)
if(NOT dest_bytes EQUAL expected_bytes)
    math(EXPR growth "${dest_bytes} - ${source_bytes}")
    message(FATAL_ERROR "gen.c holds ${dest_bytes} bytes (${growth} added), expected ${expected_bytes}")
endif()
message(STATUS "gen.c holds the expected ${dest_bytes} bytes")
file(REMOVE_RECURSE ${WORK_DIR})
