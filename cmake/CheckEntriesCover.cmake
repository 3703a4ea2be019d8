# cmake -DBINARY=<test binary> -DNAMED=<f1,f2,...> -P CheckEntriesCover.cmake
# Fails when the binary has a test function that none of its ctest entries
# names, so that it would never run.
execute_process(COMMAND ${BINARY} -functions
    OUTPUT_VARIABLE _listing RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${BINARY} -functions failed (${_result})")
endif()
string(REPLACE "," ";" _named "${NAMED}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" _functions "${_listing}")
set(_missing)
foreach(_function ${_functions})
    string(REPLACE "()" "" _function "${_function}")
    list(FIND _named ${_function} _at)
    if(_at EQUAL -1)
        list(APPEND _missing ${_function})
    endif()
endforeach()
if(_missing)
    message(FATAL_ERROR "${BINARY}: no ctest entry runs ${_missing}; name it in an entry's ARGS")
endif()
list(LENGTH _functions _count)
message(STATUS "${BINARY}: all ${_count} functions run in an entry")
