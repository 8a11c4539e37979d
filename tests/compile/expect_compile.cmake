# Compiles SOURCE once as it is, which must succeed, and once with -D${DEFINE}, which must
# fail: cmake -DCOMPILER=... -DFLAGS=... -DSOURCE=... -DDEFINE=... -P expect_compile.cmake
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
execute_process(COMMAND ${COMPILER} ${flags} -fsyntax-only ${SOURCE}
                RESULT_VARIABLE fits OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT fits EQUAL 0)
    message(FATAL_ERROR "${SOURCE} does not compile as it is:\n${out}")
endif()
execute_process(COMMAND ${COMPILER} ${flags} -D${DEFINE} -fsyntax-only ${SOURCE}
                RESULT_VARIABLE refused OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(refused EQUAL 0)
    message(FATAL_ERROR "${SOURCE} compiles with -D${DEFINE}, which it must not")
endif()
