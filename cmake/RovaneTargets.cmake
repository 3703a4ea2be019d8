# Helpers shared by every target of the project.

# Warnings are errors in our own code; deprecated Qt API is refused.
# subobject-linkage is off: in a batch every source reads as an included
# file, and a test class holding a file-local fixture is no fault there.
function(rovane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
        -Wno-error=deprecated-declarations -Wno-subobject-linkage)
    target_compile_definitions(${target} PRIVATE
        QT_DISABLE_DEPRECATED_BEFORE=0x050F00
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

# rovane_library(NAME SOURCES ... [LIBS ...])
# A static library of our own code, compiled in batches.
function(rovane_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    rovane_warnings(${name})
    rovane_unity(${name})
endfunction()

# rovane_test(NAME SOURCES ... LIBS ...)
# One test binary per area; it runs offscreen with its own profile.
function(rovane_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} rovane_testsupport Qt5::Test)
    rovane_warnings(${name})
    rovane_unity(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ROVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# Parsing Qt's headers is most of every compile. Each target compiles its
# sources in batches, one compiler run a batch, so the headers are parsed
# once a batch instead of once a file. (A precompiled header of Qt was
# measured slower here: every compile maps its hundred-odd megabytes, and the
# system time that costs outweighs the parsing it saves.)
function(rovane_unity target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()
